// The quote panel's drawing: the home-market layouts (standard, low, big),
// the index layout and the table-driven extended-market layouts.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "common/code_rules.h"
#include "common/draw_kit.h"
#include "common/format.h"
#include "data/block_edit.h"
#include "data/stock_marks.h"
#include "data/stock_table.h"
#include "net/services/ds_tables.h"
#include "platform/core/gbk.h"
#include "platform/gui/dc.h"
#include "common/state/look_settings.h"
#include "units/panels/hq_unit.h"
#include "units/panels/panel_settings.h"

namespace {

// Draws the quote panel from figures that were computed beforehand. DrawAll paints the background
// and frame, then hands over to the extended-market panel or to DrawPanel, which picks the index,
// big, standard or low layout. DrawClassRows adds the rows that depend on the kind of security to
// the layouts for single securities. While drawing, the code also fills the click rectangles and
// valuesBlank, which the mouse handling and the helpers read afterwards, so these must be set in
// the same pass as the text they belong to.
COLORREF C(int n) { return SchemeColor(n); }
// Callers pass a reference of 0 to colour a signed change, so -0.12 takes C(6). The small
// tolerance lets float noise count as unchanged.
COLORREF PriceColour(float v, float ref) {
  if (v > ref + 0.00001f) return C(3);
  if (v < ref - 0.00001f) return C(6);
  return C(5);
}
// The number as the kit's number drawing prints it.
std::string Num(float value, int decimalsKind, int suffix) {
  const char* fmt;
  switch (decimalsKind) {
    case 0: fmt = "%.0f"; break;
    case 1: fmt = "%.1f"; break;
    case 3: fmt = "%.3f"; break;
    case 4: fmt = "%.4f"; break;
    case 5: fmt = "%.5f"; break;
    // Kinds without a case of their own use two decimals, but a figure above 100 with a suffix
    // drops to one to save width: 123.456 with suffix 1 gives "123.5%", 12.5 gives "12.50%".
    default: fmt = (suffix >= 1 && value > 100) ? "%.1f" : "%.2f"; break;
  }
  char t[64];
  std::snprintf(t, sizeof t, fmt, (double)value);
  std::string s = t;
  if (suffix == 1) s += "%";
  // Suffix 2 adds the plus sign but no percent sign; a caller that wants both appends "%" itself.
  if (suffix == 2 && value > 0.0001f) s = "+" + s;
  return s;
}
// The format must take exactly one double, and the result is cut at 63 characters.
std::string Fmt(const char* f, double v) {
  char t[64];
  std::snprintf(t, sizeof t, f, v);
  return t;
}
std::string FmtU(unsigned v) {
  char t[32];
  std::snprintf(t, sizeof t, "%u", v);
  return t;
}
const char* const kAskLabels[5] = {"卖①", "卖②", "卖③", "卖④", "卖⑤"};
const char* const kBidLabels[5] = {"买①", "买②", "买③", "买④", "买⑤"};
const char* const kCircled[5] = {"①", "②", "③", "④", "⑤"};

// Comparing 7 characters includes the terminator of a six-digit code, so a longer code with the
// same beginning does not match.
bool CodeIs(const security_record& s, const char* c) { return std::strncmp(s.code, c, 7) == 0; }

}  // namespace

void CHqUnit::Text(CDC* dc, int x, int y, COLORREF c, const std::string& t) {
  SIZE ext{};
  // The text goes through "%s" because it can contain percent signs, as in "1.25%", which would
  // otherwise be read as a format.
  g_DrawKit.TextOutF(&ext, dc, x, y, c, "%s", t.c_str());
  if (recordTexts) drawn.push_back({x, y, c, t, x, x + (int)ext.cx});
}

// The text ends at x + width, and width does not clip it. With x = 100, width = 60 and a text of
// 24 pixels, 136 to 160 is recorded; a longer text would start left of x.
void CHqUnit::TextRight(CDC* dc, int x, int y, COLORREF c, int width, const std::string& t) {
  SIZE ext{};
  g_DrawKit.TextOutRightF(&ext, dc, x, y, c, width, "%s", t.c_str());
  if (recordTexts) drawn.push_back({x, y, c, t, x + width - (int)ext.cx, x + width});
}

void CHqUnit::Price(CDC* dc, int x, int y, float value, float reference, int decimalsKind, int width, int suffix) {
  TextRight(dc, x, y, PriceColour(value, reference), width, Num(value, decimalsKind, suffix));
}

void CHqUnit::Number(CDC* dc, int x, int y, COLORREF c, float value, int decimalsKind, int width, int suffix) {
  TextRight(dc, x, y, c, width, Num(value, decimalsKind, suffix));
}

void CHqUnit::HLine(CDC* dc, int y) { DrawLine(dc, 0, y, RectWidth(rect), y); }

// The hit tests reject empty rectangles, so a cell that is not drawn in this pass can't be
// clicked.
void CHqUnit::ClearCells() {
  for (RECT& r : bidRects) SetRectEmpty(&r);
  for (RECT& r : askRects) SetRectEmpty(&r);
  SetRectEmpty(&lastPriceRect);
  SetRectEmpty(&relatedIconRect);
  SetRectEmpty(&ratingIconRect);
  SetRectEmpty(&contributionIconRect);
  SetRectEmpty(&topViewRect);
  SetRectEmpty(&longShortRect);
}

void CHqUnit::DrawAll(CDC* dc) {
  const int w = RectWidth(rect), h = RectHeight(rect);
  drawn.clear();
  g_DrawKit.FillBar(dc, 0, 0, w, h, 6);
  if (stockNo == -1 || !Current()) return;
  dc->SetBkMode(TRANSPARENT);
  // Font 3 is the base for the rows. Helpers that select another font must restore it before they
  // return, or the rows after them change size.
  CFont* oldFont = g_DrawKit.SelectFont(dc, 3);
  CPen* oldPen = g_DrawKit.SelectPen(dc, 0);
  DrawLine(dc, 0, 0, 0, h);
  if (g_HqPanelsLeft && !inLayout) DrawLine(dc, w - 1, 0, w - 1, h);
  DrawLine(dc, 0, h - 1, w, h - 1);
  if (m_isDs) DrawDsPanel(dc);
  else DrawPanel(dc);
  g_DrawKit.RestorePen(dc, oldPen);
  g_DrawKit.RestoreFont(dc, oldFont);
}

namespace {

// The text cut at a character boundary so that it fits in width pixels with
// the font selected in dc.
std::string CutToWidth(CDC* dc, std::string t, int width) {
  while (!t.empty() && dc->GetTextExtent(t).cx > width) {
    // Removes one whole character per round. With three-byte characters and a size of 9, n starts
    // at 8, steps back over two continuation bytes to 6, and the text is cut there. If nothing
    // fits, the result is empty.
    std::size_t n = t.size() - 1;
    while (n > 0 && (static_cast<unsigned char>(t[n]) & 0xC0) == 0x80) --n;   // a whole UTF-8 character
    t.resize(n);
  }
  return t;
}

// The width of the mark symbol DrawStockMarkIcon would draw (font 2), 0 without a mark.
int MarkWidth(CDC* dc, const security_record* s) {
  if (!s || !s->mark) return 0;
  CFont* old = g_DrawKit.SelectFont(dc, 2);
  const int w = dc->GetTextExtent(StockMarkSymbol(s->mark)).cx;
  g_DrawKit.RestoreFont(dc, old);
  return w;
}

}  // namespace

void CHqUnit::DrawTitle(CDC* dc, int codeX) {
  CFont* old = g_DrawKit.SelectFont(dc, 7);
  const std::string name = GbkToUtf8(FieldText(m_sec.name, sizeof m_sec.name));
  const std::string code = std::string(FieldText(m_sec.code, sizeof m_sec.code));
  if (replayOn) {
    char t[96];
    // replayMinute counts minutes from midnight, so 570 prints as [09:30].
    std::snprintf(t, sizeof t, "%6s %8s [%02d:%02d]", code.c_str(), name.c_str(), replayMinute / 60, replayMinute % 60);
    Text(dc, 1, 6, C(7), t);
  } else {
    char t[32];
    std::snprintf(t, sizeof t, "%6s ", code.c_str());
    Text(dc, codeX, 6, C(7), t);
    // Measures the same padded text that was just drawn, trailing space included, so the name
    // begins right after the code.
    const int nx = codeX + dc->GetTextExtent(t).cx;
    // The name in the colour of a coloured user sector that holds the
    // security, cut to the room left by the mark (and the 透视 button).
    const security_record* cur = Current();
    // The 50 pixels match the width of topViewRect in DrawPanel; the two have to change together.
    const int topView = g_HqHasTopView && hasLevel2 && !inLayout ? 50 : 0;
    // Example: with a width of 220, the name starting at 84 and the button shown, 220 - 84 - 50 -
    // 2 leaves 84 pixels. A mark 16 pixels wide takes 18 more and leaves 66.
    const int room = RectWidth(rect) - nx - topView - 2 - (MarkWidth(dc, cur) ? MarkWidth(dc, cur) + 2 : 0);
    const std::string shown = CutToWidth(dc, name, std::max(0, room));
    Text(dc, nx, 6, GetBlockColorOf(cur, C(7), -1), shown);
    const int mx = nx + dc->GetTextExtent(shown).cx;
    DrawStockMarkIcon(cur, dc, mx + 2, 2, 16, 16, nullptr);
  }
  g_DrawKit.RestoreFont(dc, old);
}

void CHqUnit::DrawCurrentVolume(CDC* dc, int x, int y, int width) {
  COLORREF c;
  if (IsHighlightVolume(values.currentVolume, &m_sec)) c = 0xC000C0;
  else {
    // The low two bits of the flags choose the colour: 0 and 1 have their own, 2 and 3 share the
    // third. Flags of 5, for example, give 1. A highlighted volume is decided before this and
    // ignores the bits.
    const int side = quote.flags & 3;
    c = side == 0 ? g_ColorsExt[5] : side == 1 ? g_ColorsExt[6] : g_ColorsExt[7];
  }
  TextRight(dc, x, y, c, width, FormatVolumeText((std::int32_t)values.currentVolume));
}

void CHqUnit::DrawPanel(CDC* dc) {
  const int w = RectWidth(rect), h = RectHeight(rect);
  if (h < 20) return;
  // Must come before the layouts branch off, because a layout sets just the rectangles of what it
  // draws.
  ClearCells();
  if (!replayOn) {
    // The rating and contribution icons share one place, so at most one is set and the rating
    // wins. The titles start at x 36, clear of this place and of the related icon next to it.
    if (hasRating) ratingIconRect = RECT{2, 4, 18, 20};
    else if (indexClass >= 0) contributionIconRect = RECT{2, 4, 18, 20};
    if (relatedCount > 0) relatedIconRect = RECT{18, 4, 34, 20};
  }
  if (isIndex) {
    DrawIndexPanel(dc);
    return;
  }
  if (g_HqBigLayout) {
    DrawBigPanel(dc);
    return;
  }
  const hq_panel_values& v = values;
  const int dec = decimals;
  // The quote counts as blank when these volumes and prices add up to nothing. The previous close
  // is left out, so a security with just yesterday's price is blank: its labels are drawn and most
  // of its values are not.
  valuesBlank = (v.bidVolume[0] + v.askVolume[0] + v.low + v.high + v.lastPrice + v.askPrice[0] + v.bidPrice[0]) <
                        0.0001f
                    ? 1
                    : 0;
  // Two label and value columns. A width of 180 gives labels at 3 and 93, and values of width 57
  // starting at 32 and 122, so they end at 89 and 179.
  const int x1 = w / 6 + 2, x2 = 2 * w / 3 + 2, fw = w / 3 - 3, lx2 = w / 2 + 3;
  DrawTitle(dc, 36);
  if (g_HqHasTopView && hasLevel2 && !inLayout && !replayOn) {
    CFont* old = g_DrawKit.SelectFont(dc, 2);
    Text(dc, w - 28, 6, 0xC000C0, "透视");
    g_DrawKit.RestoreFont(dc, old);
    // The clickable area is wider than the text, which begins at w - 28.
    topViewRect = RECT{w - 50, 6, w, 26};
  }
  HLine(dc, 27);
  const bool blank = valuesBlank != 0;
  int y;
  if (variant == 0) {
    const bool pillar = g_HqPillarBook != 0;
    // The order ratio takes the first row only in the list form of the book with g_HqShowJunj at
    // 0. With 1 or 2 that height goes to an extra row among the day's figures further down.
    const bool ratio = !pillar && g_HqShowJunj == 0;
    if (ratio) {
      Text(dc, 3, 29, C(9), "委比");
      Text(dc, lx2, 29, C(9), "委差");
      if (!blank) {
        Price(dc, x1, 29, v.orderRatio, 0, 2, fw, 1);
        TextRight(dc, x2, 29, v.orderDifference >= 0 ? C(3) : C(6), fw, FormatVolumeText(v.orderDifference));
      }
      HLine(dc, 47);
    }
    if (pillar) {
      // Starts at 1 so that the division in the bar length still works with an empty book.
      std::uint32_t largest = 1;
      for (int i = 0; i < 5; ++i) largest = std::max({largest, v.bidVolume[i], v.askVolume[i]});
      // Volumes of six digits or more need a wider number after the bar, so the bars get shorter.
      // With x2 = 122 the longest bar is 90 pixels, or 72 once a volume exceeds 99999. A volume
      // half as large as the largest then gets 45 or 36.
      const int longest = largest > 99999 ? x2 - 50 : x2 - 32;
      const auto row = [&](int y0, float price, std::uint32_t vol, RECT* cell) {
        if (price > 0.0001f && !blank) {
          Price(dc, 3, y0, price, v.prevClose, dec, 42, 0);
          *cell = RECT{3, y0 + 2, 45, y0 + 16};
        }
        if (vol && !blank) {
          int right = 50 + (int)((double)vol * longest / largest);
          if (right < 48) right = 48;
          FillSolid(dc, 50, y0 + 6, right, y0 + 9, price > v.prevClose ? C(3) : C(6));
          Text(dc, right + 3, y0, C(18), FmtU(vol));
        }
      };
      // Rows run from level 5 at y 35 down to level 1 at y 111, so the best ask sits next to the
      // bids. The rectangles are indexed by level, not by row, as PriceChoiceAt expects.
      for (int i = 4; i >= 0; --i) row(35 + (4 - i) * 19, v.askPrice[i], v.askVolume[i], &askRects[i]);
      HLine(dc, 135);
      for (int i = 0; i < 5; ++i) row(139 + i * 19, v.bidPrice[i], v.bidVolume[i], &bidRects[i]);
      HLine(dc, 241);
      y = 244;
    } else {
      // Either start leads to the same bottom line at 338. From 50 the day's rows begin at 244 and
      // there are five; from 31 they begin at 225, and the extra row for g_HqShowJunj 1 or 2 fills
      // the 19 pixels gained.
      const int asks = ratio ? 50 : 31;
      const bool marks = g_HqShowBookChanges != 0;
      // With change marks on, the volumes move left so that the marks can have the right column.
      // For x2 = 122 the volume column starts at 81.
      const int vx = marks ? (2 * x2) / 3 : x2;
      if (marks) {
        bool differs = false;
        for (int i = 0; i < 5 && !differs; ++i)
          differs = v.bidPrice[i] != prevValues.bidPrice[i] || v.askPrice[i] != prevValues.askPrice[i] ||
                    v.bidVolume[i] != prevValues.bidVolume[i] || v.askVolume[i] != prevValues.askVolume[i];
        // The snapshots move on only when the book differs. prevValues then holds the current book
        // and prevValues2 the one before it, so repainting the same book keeps its marks instead
        // of wiping them.
        if (differs) {
          prevValues2 = prevValues;
          prevValues = v;
        }
      }
      const auto level = [&](int y0, const char* label, float price, std::uint32_t vol, RECT* cell, bool askSide) {
        Text(dc, 3, y0, C(9), label);
        if (blank) return;
        if (price > 0.0001f) {
          Price(dc, x1, y0, price, v.prevClose, dec, fw, 0);
          *cell = RECT{3, y0 + 2, x1 + fw, y0 + 16};
        }
        if (vol) TextRight(dc, vx, y0, C(18), fw, FmtU(vol));
        // Just after a change of security there is no earlier book to compare with, so no mark is
        // drawn.
        if (!marks || price <= 0.0001f || securityChanged) return;
        const hq_panel_values& p = prevValues2;
        const float* prices = askSide ? p.askPrice : p.bidPrice;
        const std::uint32_t* vols = askSide ? p.askVolume : p.bidVolume;
        int found = -1;
        // Levels are matched by price, not by position, because a price can move from level 1 to
        // level 2 between two books while its orders stay.
        for (int i = 0; i < 5; ++i)
          if (std::fabs(prices[i] - price) < 0.0001f) {
            found = i;
            break;
          }
        // Equal best prices in the older book, which includes both being zero, turn the marks off
        // for this level.
        const bool wasOpen = std::fabs(p.askPrice[0] - p.bidPrice[0]) >= 0.0001f;
        CFont* old = g_DrawKit.SelectFont(dc, 1);
        if (found >= 0 && wasOpen && vols[found] != vol) {
          // Volumes are unsigned, so the smaller is taken from the larger and the sign is written
          // separately. A level going from 300 to 450 shows "+150", and back again "-150". A price
          // that was not among the older five shows its full volume as added.
          if (vol > vols[found]) TextRight(dc, x2, y0, C(3), fw, "+" + FmtU(vol - vols[found]));
          else TextRight(dc, x2, y0, C(6), fw, "-" + FmtU(vols[found] - vol));
        } else if (found < 0 && wasOpen && std::fabs(v.askPrice[0] - v.bidPrice[0]) > 0.0001f) {
          TextRight(dc, x2, y0, C(3), fw, "+" + FmtU(vol));
        }
        g_DrawKit.RestoreFont(dc, old);
      };
      for (int i = 4; i >= 0; --i) level(asks + (4 - i) * 19, kAskLabels[i], v.askPrice[i], v.askVolume[i], &askRects[i], true);
      HLine(dc, asks + 94);
      const int bids = asks + 97;
      for (int i = 0; i < 5; ++i) level(bids + i * 19, kBidLabels[i], v.bidPrice[i], v.bidVolume[i], &bidRects[i], false);
      HLine(dc, bids + 94);
      y = bids + 97;
    }
    // The day's rows.
    Text(dc, 3, y, C(9), "现价");
    Text(dc, lx2, y, C(9), "今开");
    if (!blank) {
      if (v.lastPrice > 0.0001f) {
        Price(dc, x1, y, v.lastPrice, v.prevClose, dec, fw, 0);
        // Set only when the price is drawn, so the trading menu for the latest price can't open on
        // an empty cell.
        lastPriceRect = RECT{x1, y + 2, x1 + fw, y + 16};
      }
      if (v.open > 0.0001f) Price(dc, x2, y, v.open, v.prevClose, dec, fw, 0);
    }
    y += 19;
    Text(dc, 3, y, C(9), "涨跌");
    Text(dc, lx2, y, C(9), "最高");
    if (!blank) {
      Price(dc, x1, y, v.change, 0, dec, fw, 0);
      if (v.high > 0.0001f) Price(dc, x2, y, v.high, v.prevClose, dec, fw, 0);
    }
    y += 19;
    Text(dc, 3, y, C(9), "涨幅");
    Text(dc, lx2, y, C(9), "最低");
    if (!blank) {
      Price(dc, x1, y, v.changePercent, 0, 2, fw, 1);
      if (v.low > 0.0001f) Price(dc, x2, y, v.low, v.prevClose, dec, fw, 0);
    }
    y += 19;
    if (!pillar && g_HqShowJunj == 1) {
      Text(dc, 3, y, C(9), "现量");
      Text(dc, lx2, y, C(9), "均价");
      if (!blank) {
        DrawCurrentVolume(dc, x1, y, fw);
        if (v.averagePrice > 0.0001f) Price(dc, x2, y, v.averagePrice, v.prevClose, dec, fw, 0);
      }
      y += 19;
    } else if (!pillar && g_HqShowJunj == 2) {
      Text(dc, 3, y, C(9), "振幅");
      Text(dc, lx2, y, C(9), "金额");
      if (!blank) {
        Number(dc, x1, y, C(9), v.amplitude, 2, fw, 1);
        TextRight(dc, x2, y, C(18), fw, FormatAmountFloat(v.amount));
      }
      y += 19;
    }
    Text(dc, 3, y, C(9), "总量");
    Text(dc, lx2, y, C(9), "量比");
    if (!blank) {
      TextRight(dc, x1, y, C(18), fw, FormatVolumeText((std::int32_t)v.volume));
      Number(dc, x2, y, C(9), v.volumeRatio, dec, fw, 0);
    }
    y += 19;
    Text(dc, 3, y, C(9), "外盘");
    Text(dc, lx2, y, C(9), "内盘");
    if (!blank) {
      TextRight(dc, x1, y, C(3), fw, FormatVolumeText((std::int32_t)v.outerVolume));
      TextRight(dc, x2, y, C(6), fw, FormatVolumeText((std::int32_t)v.innerVolume));
    }
    // Fixed and not derived from y, since CapitalArea starts at 339. The three class rows at 341,
    // 360 and 379 then lie inside its 60 pixels.
    HLine(dc, 338);
    DrawClassRows(dc, 341, x1, x2, fw, false);
  } else {
    // The low variant: no order ratio and no book.
    const auto pair = [&](int y0, const char* l, const char* r) {
      Text(dc, 3, y0, C(9), l);
      Text(dc, lx2, y0, C(9), r);
    };
    pair(29, "现价", "今开");
    if (!blank) {
      if (v.lastPrice > 0.0001f) {
        Price(dc, x1, 29, v.lastPrice, v.prevClose, dec, fw, 0);
        lastPriceRect = RECT{x1, 31, x1 + fw, 45};
      }
      if (v.open > 0.0001f) Price(dc, x2, 29, v.open, v.prevClose, dec, fw, 0);
    }
    pair(48, "涨跌", "最高");
    if (!blank) {
      Price(dc, x1, 48, v.change, 0, dec, fw, 0);
      if (v.high > 0.0001f) Price(dc, x2, 48, v.high, v.prevClose, dec, fw, 0);
    }
    pair(67, "涨幅", "最低");
    if (!blank) {
      Price(dc, x1, 67, v.changePercent, 0, 2, fw, 1);
      if (v.low > 0.0001f) Price(dc, x2, 67, v.low, v.prevClose, dec, fw, 0);
    }
    pair(86, "现量", "均价");
    if (!blank) {
      DrawCurrentVolume(dc, x1, 86, fw);
      if (v.averagePrice > 0.0001f) Price(dc, x2, 86, v.averagePrice, v.prevClose, dec, fw, 0);
    }
    pair(105, "总量", "量比");
    if (!blank) {
      TextRight(dc, x1, 105, C(18), fw, FormatVolumeText((std::int32_t)v.volume));
      Number(dc, x2, 105, C(9), v.volumeRatio, dec, fw, 0);
    }
    const int cls = GetSecurityClass(m_sec.market, m_sec.code);
    // For these classes DrawClassRows shows the price limits itself, so this row shows amplitude
    // and amount instead of repeating them.
    if (cls == 1 || cls == 12) {
      pair(124, "振幅", "金额");
      if (!blank) {
        Number(dc, x1, 124, C(9), v.amplitude, 2, fw, 1);
        TextRight(dc, x2, 124, C(18), fw, FormatAmountFloat(v.amount));
      }
    } else {
      pair(124, "涨停", "跌停");
      if (!blank) {
        if (v.upperLimit > 0.0001f) Price(dc, x1, 124, v.upperLimit, v.prevClose, dec, fw, 0);
        if (v.lowerLimit > 0.0001f) Price(dc, x2, 124, v.lowerLimit, v.prevClose, dec, fw, 0);
      }
    }
    pair(143, "总笔", "每笔");
    if (!blank) {
      // The average per trade divides by the count, so a count of zero shows dashes. A volume of
      // 1200 in 80 trades gives 15.0.
      if (v.tradeCount) {
        TextRight(dc, x1, 143, C(9), fw, FormatVolumeText((std::int32_t)v.tradeCount));
        TextRight(dc, x2, 143, C(9), fw, Fmt("%.1f", (double)v.volume / v.tradeCount));
      } else {
        TextRight(dc, x1, 143, C(9), fw, "--- ");
        TextRight(dc, x2, 143, C(9), fw, "--- ");
      }
    }
    pair(162, "外盘", "内盘");
    if (!blank) {
      TextRight(dc, x1, 162, C(3), fw, FormatVolumeText((std::int32_t)v.outerVolume));
      TextRight(dc, x2, 162, C(6), fw, FormatVolumeText((std::int32_t)v.innerVolume));
    }
    HLine(dc, 180);
    DrawClassRows(dc, 183, x1, x2, fw, false);
  }
  (void)h;
}

// Fills three rows at y, y + 19 and y + 38, and the first matching kind wins. The order matters:
// the code prefixes are tested after IsEtfCode, so a code which that function accepts gets the ETF
// rows even if it begins with 1599.
void CHqUnit::DrawClassRows(CDC* dc, int y, int x1, int x2, int fw, bool big) {
  const int w = RectWidth(rect), lx2 = w / 2 + 3;
  const hq_panel_values& v = values;
  const bool blank = valuesBlank != 0;
  const int cls = GetSecurityClass(m_sec.market, m_sec.code);
  const std::string code(FieldText(m_sec.code, sizeof m_sec.code));
  const auto label = [&](int yy, const char* l, const char* r) {
    Text(dc, 3, yy, C(9), l);
    if (r) Text(dc, lx2, yy, C(9), r);
  };
  if (cls == 2 || cls == 3 || cls == 13 || cls == 14) {
    label(y, "应计利息", nullptr);
    if (v.quoteExtra > 0.0001f) TextRight(dc, x2, y, C(9), fw, Fmt("%.3f", v.quoteExtra));
    label(y + 19, "结算价全价", nullptr);
    if (v.quoteExtra > 0.0001f) {
      // Before the first trade the previous close stands in for the price. With a price of 100.25
      // and quoteExtra at 1.234 the row shows 101.48.
      const float p = v.lastPrice > 0.0001f ? v.lastPrice : v.prevClose;
      TextRight(dc, x2, y + 19, C(9), fw, Fmt("%.2f", p + v.quoteExtra));
    }
    if (m_sec.market == 0) {
      label(y + 38, "到期收益率", nullptr);
      if (v.quoteExtra > 0.0001f) TextRight(dc, x2, y + 38, C(9), fw, Fmt("%.2f", v.yieldToMaturity));
    }
  } else if (IsEtfCode(&m_sec)) {
    label(y, "IOPV", "昨PV");
    if (v.realtimeValue > 0.0001f) Price(dc, x1, y, v.realtimeValue, v.prevIopv, 3, fw, 0);
    if (v.prevIopv > 0.0001f) Number(dc, x2, y, C(9), v.prevIopv, 3, fw, 0);
    label(y + 19, "PV涨", "PV幅");
    label(y + 38, "溢价", "溢率");
    // Both values must be present because the previous one is the divisor. From 1.240 to 1.250
    // gives a rise of 0.010 and 0.81%. The premium below follows the same pattern, with the live
    // value as divisor.
    if (v.realtimeValue > 0.0001f && v.prevIopv > 0.0001f) {
      const float d = v.realtimeValue - v.prevIopv;
      Price(dc, x1, y + 19, d, 0, 3, fw, 0);
      Price(dc, x2, y + 19, d * 100.f / v.prevIopv, 0, 2, fw, 1);
    }
    if (v.lastPrice > 0.0001f && v.realtimeValue > 0.0001f) {
      const float d = v.lastPrice - v.realtimeValue;
      Price(dc, x1, y + 38, d, 0, 3, fw, 0);
      Price(dc, x2, y + 38, d * 100.f / v.realtimeValue, 0, 2, fw, 1);
    }
  } else if (m_sec.market == 0 && (code.rfind("1599", 0) == 0 || code.rfind("16", 0) == 0)) {
    label(y, "股本", "换手");
    if (v.totalShares > 0.0001f) TextRight(dc, x1, y, C(9), fw, FormatWanAmount((std::int32_t)v.totalShares));
    if (v.turnoverRate > 0.0001f) TextRight(dc, x2, y, C(9), fw, Fmt("%.2f%%", v.turnoverRate));
    label(y + 19, "时点单位净值", nullptr);
    if (v.realtimeValue > 0.0001f) TextRight(dc, x2, y + 19, C(9), fw, Fmt("%.4f", v.realtimeValue));
    label(y + 38, "昨日单位净值", nullptr);
    // In this branch quoteExtra holds the net value times 100, so 105.23 prints as 1.0523. The
    // bond rows above read the same field as interest and do not scale it.
    if (v.quoteExtra > 0.0001f) TextRight(dc, x2, y + 38, C(9), fw, Fmt("%.4f", v.quoteExtra * 0.01));
  } else if (cls == 1 || cls == 12) {
    label(y, "涨停", "跌停");
    // The limits are coloured against the previous close, so without one they are left out.
    if (v.prevClose > 0.0001f) {
      if (v.upperLimit > 0.0001f) Price(dc, x1, y, v.upperLimit, v.prevClose, decimals, fw, 0);
      if (v.lowerLimit > 0.0001f) Price(dc, x2, y, v.lowerLimit, v.prevClose, decimals, fw, 0);
    }
    label(y + 19, "换手", "杠杆");
    if (!blank) TextRight(dc, x1, y + 19, C(9), fw, Fmt("%.2f%%", v.turnoverRate));
    TextRight(dc, x2, y + 19, C(9), fw, Fmt("%.2f", v.warrantLeverage));
    label(y + 38, "价值", "溢价");
    TextRight(dc, x1, y + 38, C(9), fw, Fmt("%.3f", v.warrantValue));
    TextRight(dc, x2, y + 38, C(9), fw, Fmt("%.2f%%", v.warrantPremium));
  } else {
    // For these two classes the rows show net value and premium where other securities show net
    // assets and the price/earnings ratio.
    const bool fund = cls == 6 || cls == 17;
    label(y, "换手", "股本");
    if (!blank) TextRight(dc, x1, y, C(9), fw, Fmt("%.2f%%", v.turnoverRate));
    TextRight(dc, x2, y, C(9), fw, FormatWanAmount((std::int32_t)v.totalShares));
    label(y + 19, fund ? "净值" : "净资", "流通");
    TextRight(dc, x1, y + 19, C(9), fw, Fmt("%.2f", v.netAssetsPerShare));
    TextRight(dc, x2, y + 19, C(9), fw, FormatWanAmount((std::int32_t)v.floatShares));
    const char* earnings = EarningsLabel(m_sec.report_months);
    label(y + 38, earnings, fund ? "溢价" : "PE(动)");
    // Three decimals where the label (with its report's circled number)
    // leaves them room, else two: the value never runs into its label.
    std::string eps = Fmt(big ? "%.2f" : "%.3f", v.earningsPerShare);
    // Example: with x1 = 32 and fw = 57 the value ends at 89, so 35 pixels of text start at 54. A
    // label 52 pixels wide reaches 57 with its margins, and the value drops to two decimals.
    if (!big && 3 + (int)dc->GetTextExtent(earnings).cx + 2 > x1 + fw - (int)dc->GetTextExtent(eps).cx)
      eps = Fmt("%.2f", v.earningsPerShare);
    TextRight(dc, x1, y + 38, C(9), fw, eps);
    if (fund) {
      const float p = v.lastPrice > 0.0001f ? v.lastPrice : v.prevClose;
      if (v.netAssetsPerShare > 0.0001f)
        TextRight(dc, x2, y + 38, C(9), fw, Fmt("%.1f%%", (p - v.netAssetsPerShare) * 100.f / v.netAssetsPerShare));
    } else if (!blank) {
      // A ratio of zero or below has no useful reading, so dashes are shown.
      TextRight(dc, x2, y + 38, C(9), fw, v.peRatio > 0 ? Fmt("%.1f", v.peRatio) : std::string("--- "));
    }
  }
}

// Shared by the big layouts of securities and indexes, taking its figures from values or
// indexValues. For a security it reads valuesBlank, so the caller must set that first.
void CHqUnit::DrawBigTitle(CDC* dc) {
  const int w = RectWidth(rect);
  const std::string name = GbkToUtf8(FieldText(m_sec.name, sizeof m_sec.name));
  const std::string code = std::string(FieldText(m_sec.code, sizeof m_sec.code));
  const security_record* cur = Current();
  CFont* old = g_DrawKit.SelectFont(dc, 3);
  const int codeWidth = dc->GetTextExtent(code).cx;
  const int mark = MarkWidth(dc, cur);
  // With a mark the code moves right by the width of "标" less 8.
  const int markShift = mark ? dc->GetTextExtent("标").cx - 8 : 0;
  g_DrawKit.SelectFont(dc, 8);
  // The name in its sector colour, cut so that the mark and the code still fit.
  const std::string shown = CutToWidth(dc, name, std::max(0, w - 36 - 40 - std::max(0, markShift) - codeWidth));
  Text(dc, 36, 3, GetBlockColorOf(cur, C(7), -1), shown);
  const int end = 36 + dc->GetTextExtent(shown).cx;
  if (mark) DrawStockMarkIcon(cur, dc, end + 2, 4, 16, 16, nullptr);
  g_DrawKit.SelectFont(dc, 3);
  Text(dc, end + 40 + markShift, 7, C(9), code);
  const float prev = isIndex ? indexValues.prevClose : values.prevClose;
  const float last = isIndex ? indexValues.last : values.lastPrice;
  const float change = isIndex ? indexValues.change : values.change;
  const float pct = isIndex ? indexValues.changePercent : values.changePercent;
  if (isIndex) {
    if (prev > 0.0001f) {
      g_DrawKit.SelectFont(dc, 9);
      // Without a trade the previous close is shown, and since it is compared with itself it takes
      // the unchanged colour.
      const std::string t = Num(last > 0.0001f ? last : prev, decimals, 0);
      Text(dc, 1, 32, PriceColour(last > 0.0001f ? last : prev, prev), t);
    }
    if (last > 0.0001f) {
      g_DrawKit.SelectFont(dc, 10);
      const int ax = w / 3 + 10;
      if (change > 0) Text(dc, ax, 34, C(3), "▲");
      else if (change < 0) Text(dc, ax, 34, C(6), "▼");
      else Text(dc, ax, 34, C(5), "  ");
      Text(dc, ax + 18, 34, PriceColour(change, 0), Num(change, decimals, 0));
      // Num with suffix 2 supplies the plus sign and the percent sign is added here, so 1.25
      // becomes "+1.25%".
      TextRight(dc, w - w / 3 + 1, 34, PriceColour(pct, 0), w / 3 - 4, Num(pct, 2, 2) + "%");
    }
    HLine(dc, 64);
  } else if (prev > 0.0001f) {
    g_DrawKit.SelectFont(dc, 9);
    const float p = last > 0.0001f ? last : prev;
    const std::string t = Num(p, decimals, 0);
    Text(dc, 2, 30, PriceColour(p, prev), t);
    // Measured while font 9 is still selected, because the click area and the unit character after
    // the price both depend on this width.
    const int tw = dc->GetTextExtent(t).cx;
    if (!valuesBlank) lastPriceRect = RECT{2, 32, 2 + tw, 48};
    const int cls = GetSecurityClass(m_sec.market, m_sec.code);
    if (cls == 0 || cls == 7 || cls == 8 || cls == 9 || cls == 11 || cls == 18 || cls == 21) {
      g_DrawKit.SelectFont(dc, 3);
      Text(dc, 2 + tw, 34, C(9), "元");
    }
    g_DrawKit.SelectFont(dc, 10);
    const int ax = decimals == 3 ? w / 3 - 5 : w / 3 + 5;
    int cx = ax;
    // A price with three decimals from 10 up, such as 12.345, is so wide that the arrow is dropped
    // and the change starts in its place.
    if (!(decimals == 3 && p >= 10.f)) {
      if (change > 0) Text(dc, ax, 32, C(3), "▲");
      else if (change < 0) Text(dc, ax, 32, C(6), "▼");
      else Text(dc, ax, 32, C(5), "  ");
      cx += 18;
    }
    Text(dc, cx, 32, PriceColour(change, 0), Num(change, decimals, 0));
    TextRight(dc, w - w / 3 + 1, 32, PriceColour(pct, 0), w / 3 - 4, Num(pct, 2, 2) + "%");
  }
  g_DrawKit.RestoreFont(dc, old);
}

void CHqUnit::DrawBigPanel(CDC* dc) {
  const int w = RectWidth(rect);
  const hq_panel_values& v = values;
  // Set before DrawBigTitle, which uses it to decide whether the large price can be clicked.
  // Unlike the test in DrawPanel, this one leaves out the volumes.
  valuesBlank = v.lastPrice + v.askPrice[0] + v.bidPrice[0] + v.high + v.low < 0.0001f ? 1 : 0;
  const bool blank = valuesBlank != 0;
  const int x1 = w / 6, x2 = 2 * w / 3, fw = w / 3 - 3, lx2 = w / 2 + 3, dec = decimals;
  DrawBigTitle(dc);
  HLine(dc, 54);
  Text(dc, 3, 57, C(9), "现量");
  Text(dc, lx2, 57, C(9), "总量");
  if (!blank) {
    DrawCurrentVolume(dc, x1, 57, fw);
    TextRight(dc, x2, 57, C(9), fw, FormatVolumeText((std::int32_t)v.volume));
  }
  const auto split = [&](int top) {
    const double sum = (double)v.bidVolumeSum + v.askVolumeSum;
    if (sum <= 0 || blank) return;
    // Splits the width by the two volume sums: with 200 pixels, 300 bid and 100 ask, the bid part
    // ends at 150. With no volume at all the strip is skipped, which also avoids dividing by zero.
    const int at = (int)(w * (double)v.bidVolumeSum / sum);
    FillSolid(dc, 0, top, at, top + 4, C(3));
    FillSolid(dc, at, top, w, top + 4, C(6));
  };
  int y;
  if (variant == 0) {
    HLine(dc, 75);
    static const int kAskY[5] = {151, 132, 114, 96, 78};   // level 1 .. 5
    static const int kBidY[5] = {172, 191, 209, 227, 245};
    for (int i = 0; i < 5; ++i) {
      const int ya = kAskY[i], yb = kBidY[i];
      Text(dc, w / 6 + 7, ya, C(9), kCircled[i]);
      Text(dc, w / 6 + 7, yb, C(9), kCircled[i]);
      if (i == 0) {
        Text(dc, 3, ya, C(9), "卖盘");
        Text(dc, 3, yb, C(9), "买盘");
      }
      if (blank) continue;
      if (v.askPrice[i] > 0.0001f) {
        // Level 1 is drawn in a larger font. old stays null for the other levels, so the restore
        // below is skipped for them.
        CFont* old = i == 0 ? g_DrawKit.SelectFont(dc, 9) : nullptr;
        Price(dc, w / 6 + 25, i == 0 ? 148 : ya, v.askPrice[i], v.prevClose, dec, i == 0 ? w / 3 : w / 3 - 3, 0);
        if (old) g_DrawKit.RestoreFont(dc, old);
        askRects[i] = RECT{w / 6 + 25, ya + 2, w / 6 + w / 3 + 22, ya + 16};
      }
      if (v.askVolume[i]) TextRight(dc, x2, ya, C(18), fw, FmtU(v.askVolume[i]));
      if (v.bidPrice[i] > 0.0001f) {
        CFont* old = i == 0 ? g_DrawKit.SelectFont(dc, 9) : nullptr;
        Price(dc, w / 6 + 25, yb, v.bidPrice[i], v.prevClose, dec, i == 0 ? w / 3 : w / 3 - 3, 0);
        if (old) g_DrawKit.RestoreFont(dc, old);
        bidRects[i] = RECT{w / 6 + 25, yb + 2, w / 6 + w / 3 + 22, yb + 16};
      }
      if (v.bidVolume[i]) TextRight(dc, x2, yb, C(18), fw, FmtU(v.bidVolume[i]));
    }
    // The 4-pixel strip fits exactly between the click areas around it: ask level 1 ends at 167
    // and the bid row starts at 172.
    split(168);
    HLine(dc, 262);
    y = 264;
  } else {
    // This variant has no book, so the bid and ask rectangles stay empty and the large price is
    // the one price that opens the trading menu.
    split(77);
    y = 84;
  }
  const auto pair = [&](int y0, const char* l, const char* r) {
    Text(dc, 3, y0, C(9), l);
    Text(dc, lx2, y0, C(9), r);
  };
  pair(y, "今开", "均价");
  if (!blank) {
    if (v.open > 0.0001f) Price(dc, x1, y, v.open, v.prevClose, dec, fw, 0);
    if (v.averagePrice > 0.0001f) Price(dc, x2, y, v.averagePrice, v.prevClose, dec, fw, 0);
  }
  y += 19;
  pair(y, "最高", "量比");
  if (!blank) {
    if (v.high > 0.0001f) Price(dc, x1, y, v.high, v.prevClose, dec, fw, 0);
    Number(dc, x2, y, C(9), v.volumeRatio, dec, fw, 0);
  }
  y += 19;
  pair(y, "最低", "市值");
  if (!blank && v.low > 0.0001f) Price(dc, x1, y, v.low, v.prevClose, dec, fw, 0);
  {
    const float p = v.lastPrice > 0.0001f ? v.lastPrice : v.prevClose;
    // Capital is kept in units of 10000 shares, hence the factor. A price of 10 with 50000 total
    // and 10000 H shares gives 10 * 40000 * 10000, or 4 billion. This stands outside the blank
    // test, so the previous close yields a value before trading starts.
    TextRight(dc, x2, y, C(9), fw, FormatAmountShort(p * (TotalCapital(m_sec) - HShareCapital(m_sec)) * 10000.f));
  }
  y += 19;
  if (variant == 1) {
    pair(y, "总笔", "每笔");
    if (!blank) {
      if (v.tradeCount) {
        TextRight(dc, x1, y, C(9), fw, FormatVolumeText((std::int32_t)v.tradeCount));
        TextRight(dc, x2, y, C(9), fw, Fmt("%.1f", (double)v.volume / v.tradeCount));
      } else {
        TextRight(dc, x1, y, C(9), fw, "--- ");
        TextRight(dc, x2, y, C(9), fw, "--- ");
      }
    }
    y += 19;
  }
  pair(y, "外盘", "内盘");
  if (!blank) {
    TextRight(dc, x1, y, C(3), fw, FormatVolumeText((std::int32_t)v.outerVolume));
    TextRight(dc, x2, y, C(6), fw, FormatVolumeText((std::int32_t)v.innerVolume));
  }
  // The line lands at 339 in variant 0 and at 178 in variant 1, close to the fixed starts of
  // CapitalArea at 339 and 180. Adding a row above would pull the class rows away from their click
  // area.
  HLine(dc, y + 18);
  DrawClassRows(dc, y + 21, x1, x2, fw, true);
}

void CHqUnit::DrawIndexPanel(CDC* dc) {
  const int w = RectWidth(rect), h = RectHeight(rect);
  const hq_index_values& v = indexValues;
  valuesBlank = v.last < 0.0001f ? 1 : 0;
  const bool blank = valuesBlank != 0;
  const int choice = IndexMarketChoice(m_sec);
  const bool hs300 = choice == 2;
  // Restricted to the combined view and the two main indexes, and only while there are amounts to
  // compare. The flag also steers the tooltip and, further down, which rows give way to the bars.
  longShortShown = (v.buyAmount5 + v.sellAmount5 > 0.0001f) && g_HqLongShortOption && !isSz393 && !isSz394 &&
                           !isSz397 && (hs300 || CodeIs(m_sec, "399001") || CodeIs(m_sec, "999999"))
                       ? 1
                       : 0;
  const int vx = w / 2 + 3, vw = w / 2 - 6;
  int d;
  if (g_HqBigLayout) {
    DrawBigTitle(dc);
    d = 64;
  } else {
    DrawTitle(dc, 36);
    HLine(dc, 28);
    d = 28;
  }
  int y = d + 3;
  if (longShortShown) {
    CFont* old = g_DrawKit.SelectFont(dc, 1);
    const float buy5 = v.buyAmount5, sell5 = v.sellAmount5;   // packed fields: copies, not references
    // Both bars share this scale, so the larger side has full length. It can't be zero here,
    // because longShortShown requires the two sums to add up to more than zero.
    const float larger = buy5 > sell5 ? buy5 : sell5;
    const auto bar = [&](int top, float a5, float a1, COLORREF c, int textY, int dir) {
      // With a width of 239 the scale is 180 pixels, so sell 600 against buy 300 gives 180 and 90.
      // The minimum of 3 keeps the right edge from falling left of the bar's start.
      const int right = (int)((w - 59) * (double)a5 / larger);
      FillSolid(dc, 3, top, std::max(3, right), top + 6, c);
      // Marks the first level's share on the same scale: 150 out of a larger side of 600 puts the
      // notch at 45.
      const int notch = (int)((w - 59) * (double)a1 / larger);
      FillSolid(dc, notch, top, notch + 1, top + 6, C(0));
      TextRight(dc, w - 56, textY, C(18), 48, FormatAmountShort(a5 * 10000.f));
      if (dir > 0) Text(dc, w - 7, textY, C(3), "↑");
      else if (dir < 0) Text(dc, w - 7, textY, C(6), "↓");
    };
    // The directions are stored in pairs per market choice, buy first and sell second, so choice 1
    // uses entries 2 and 3.
    bar(d + 9, v.sellAmount5, v.sellAmount1, C(6), d + 3, trend.dir[choice * 2 + 1]);
    bar(d + 24, v.buyAmount5, v.buyAmount1, C(3), d + 18, trend.dir[choice * 2]);
    g_DrawKit.RestoreFont(dc, old);
    // Covers the two bars but not the amounts to their right; hovering here brings up the
    // explanation.
    longShortRect = RECT{0, d + 9, w - 56, d + 35};
    HLine(dc, d + 38);
    y = d + 41;
  }
  const auto row = [&](const char* label) { Text(dc, 3, y, C(9), label); };
  if (g_HqBigLayout) {
    row(hs300 ? "沪深市值" : choice == 1 ? "沪总市值" : "深总市值");
    TextRight(dc, vx, y, C(9), vw, FormatAmountShort(marketStats.abMarketValue));
    HLine(dc, y + 19);
    y += 22;
  }
  if (hs300) {
    row("沪深成交");
    // Entry 0 of the two arrays holds 999999 and 399001, loaded by ComputeValues, so the row adds
    // the turnover of both markets.
    if (!blank) TextRight(dc, vx, y, C(18), vw, FormatAmountShort(shIndexQuotes[0].amount + szIndexQuotes[0].amount));
    y += 20;
  }
  static const char* const kCat[6] = {"Ａ股成交", "Ｂ股成交", "国债成交", "基金成交", "权证成交", "债券成交"};
  // The bars push the rows down by 38 pixels. Leaving out this sixth category and the tick-change
  // row below, 19 pixels apiece, makes up for it exactly, so the rows after them keep their
  // places.
  const int cats = longShortShown ? 5 : 6;
  for (int i = 0; i < cats; ++i) {
    row(kCat[i]);
    if (!blank) TextRight(dc, vx, y, C(18), vw, FormatWanFloat(v.categoryAmount[i]));
    y += 19;
  }
  HLine(dc, y);
  y += 3;
  const int dec = decimals;
  // The big title already shows the latest index and its change, so those rows appear in the
  // normal layout only.
  if (!g_HqBigLayout) {
    row("最新指数");
    if (!blank) Price(dc, vx, y, v.last, v.prevClose, dec, vw, 0);
    y += 19;
  }
  row("今日开盘");
  if (!blank) Price(dc, vx, y, v.open, v.prevClose, dec, vw, 0);
  y += 19;
  row("昨日收盘");
  if (!blank) Number(dc, vx, y, C(5), v.prevClose, dec, vw, 0);
  y += 19;
  if (!g_HqBigLayout) {
    row("指数涨跌");
    if (!blank) Price(dc, vx, y, v.change, 0, dec, vw, 0);
    y += 19;
    row("指数涨幅");
    if (!blank) Price(dc, vx, y, v.changePercent, 0, 2, vw, 1);
    y += 19;
  }
  row("指数振幅");
  if (!blank) Number(dc, vx, y, C(9), v.amplitude, 2, vw, 1);
  y += 19;
  if (!longShortShown) {
    row("指数笔涨 ");
    if (!blank) Price(dc, vx, y, v.tickChange, 0, dec, vw, 0);
    y += 19;
  }
  row("总成交量");
  if (!blank && v.volume) TextRight(dc, vx, y, C(18), vw, FmtU(v.volume));
  y += 19;
  row("总成交额");
  if (!blank && v.amount > 0) TextRight(dc, vx, y, C(18), vw, FormatWanFloat(v.amount));
  y += 19;
  row("最高指数");
  if (!blank && v.high > 0) Price(dc, vx, y, v.high, v.prevClose, dec, vw, 0);
  y += 19;
  row("最低指数");
  if (!blank && v.low > 0) Price(dc, vx, y, v.low, v.prevClose, dec, vw, 0);
  y += 19;
  row(hs300 ? "沪深换手" : choice == 1 ? "上证换手" : "深证换手");
  if (!blank && v.volume) TextRight(dc, vx, y, C(9), vw, Fmt("%.2f%%", v.turnoverRate));
  y += 19;
  // The combined view leaves out the counts of rising and falling securities; for a single market
  // a zero count leaves its cell empty.
  if (!hs300) {
    HLine(dc, y);
    y += 3;
    Text(dc, 3, y, C(9), "涨家数");
    Text(dc, w / 2 + 3, y, C(9), "跌家数");
    if (!blank && v.upCount) TextRight(dc, w / 6, y, C(3), w / 3 - 2, FmtU(v.upCount));
    if (!blank && v.downCount) TextRight(dc, 2 * w / 3, y, C(6), w / 3 - 2, FmtU(v.downCount));
  }
  HLine(dc, h - 1);
}
