// The analysis chart's picture: the frame, each window with its instances,
// the extreme marks, the title lines, the time axis and the price axis.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "common/calc_engine.h"
#include "common/code_rules.h"
#include "common/draw_kit.h"
#include "common/format.h"
#include "common/trading_time.h"
#include "data/stock_table.h"
#include "pages/page_services.h"
#include "platform/core/gbk.h"
#include "platform/gui/dc.h"
#include "common/state/look_settings.h"
#include "units/fxt/fxt_cursor_info.h"
#include "units/fxt/fxt_curves.h"
#include "units/fxt/fxt_unit.h"

namespace {

// Besides the engine's own missing value this catches NaN and infinity, so title values and output
// codes that pass the test can be compared and formatted.
bool Missing(float v) { return IsZeltarMissing(v) || !std::isfinite(v); }
// The answer decides how a bar's date field is read: through BarMonthDay and BarMinute for these
// periods, as a plain year-month-day number for the others.
bool IsMinute(int p) { return (p >= 0 && p <= 3) || p == 7 || p == 8; }

void Line(CDC* dc, int x1, int y1, int x2, int y2) {
  dc->MoveTo(x1, y1);
  dc->LineTo(x2, y2);
}

// A text of the C formatting rules (at most 255 bytes).
template <typename... A>
std::string Fmt(const char* f, A... a) {
  char buf[256];
  std::snprintf(buf, sizeof buf, f, a...);
  return buf;
}

void Text(CDC* dc, int x, int y, COLORREF c, const std::string& s) {
  dc->SetTextColor(c);
  dc->TextOut(x, y, s);
}

// A name may fill its array with no terminator, so the length is bounded by the array size.
std::string NameOf(const formula_instance* f) { return std::string(f->name, strnlen(f->name, sizeof f->name)); }

}  // namespace

// Besides returning the text, this rebuilds w.titles, one entry for each "name:value" piece in the
// same order. DrawWindowTitle cuts the text at blanks and pairs the pieces with the entries by
// counting colons, so a change to the separators here has to be made there too.
std::string CFxtUnit::WindowTitleText(int wi, int barOffset) {
  std::string out;
  if (wi < 0 || wi >= m_windowCount) return out;
  window_record& w = m_windows[wi];
  w.titleCount = 0;
  if (w.slotCount == 0 || !w.slot[0]) return out;
  int start = 0;
  if (w.slot[0]->kind == FXT_KIND_KLINE) {
    if (security) out += GbkToUtf8(std::string(security->name, strnlen(security->name, sizeof security->name))) + " ";
    const char* adj = g_AdjustMode == 1 ? ".前复权" : g_AdjustMode == 2 ? ".后复权" : g_AdjustMode == 3 ? ".定点复权" : "";
    // Each of the three forms ends in ") ", the mark DrawWindowTitle searches for to find where
    // the name and period stop.
    if (m_period == kPeriodMultiDay) out += Fmt("(%d日线%s) ", g_MultiDays, adj);
    else if (m_period == kPeriodMultiMin) out += Fmt("(%d分钟%s) ", g_MultiMinutes, adj);
    else out += Fmt("(%s%s) ", PeriodName(m_period, "").c_str(), adj);
    start = 1;
  }
  // A cursor bar set elsewhere takes priority over the offset, which counts from the first shown
  // bar.
  const int bar = m_cursorBar >= 0 ? m_cursorBar : m_firstShown + barOffset;
  int rotation = 0;
  for (int s = start; s < w.slotCount; ++s) {
    formula_instance* f = w.slot[s];
    if (!f) continue;
    // Another security's series starts with that security's name.
    const security_record* other =
        f->stock >= 0 && f->stock != stockNo && g_StockTable ? g_StockTable->GetStockByIndex(f->stock) : nullptr;
    if (f->kind == FXT_KIND_KLINE) {
      // An overlaid security: "[name]", drawn in its overlay colour.
      if (other) out += "[" + GbkToUtf8(std::string(other->name, strnlen(other->name, sizeof other->name))) + "] ";
      continue;
    }
    if (f->kind != FXT_KIND_INDEX && f->kind != FXT_KIND_SPECIAL) continue;
    const std::string name = NameOf(f);
    tag_INDEXINFO* info = g_CalcInterface && f->kind == FXT_KIND_INDEX ? g_CalcInterface->GetIndexInfo(0, (long)f->number) : nullptr;
    if (name != "MA" && name != "MA2" && name != "VOL") {
      out += "  ";
      if (other) out += GbkToUtf8(std::string(other->name, strnlen(other->name, sizeof other->name)));
      out += GbkToUtf8(name);
      if (info && info->paramCount > 0) {
        out += "(";
        const int slot = ZeltarPeriodSlot(m_period);
        for (int p = 0; p < info->paramCount && p < 16; ++p) {
          const float v = info->params[p].value[slot];
          out += Fmt(p + 1 < info->paramCount ? "%d," : "%d) ", (int)v);
        }
      }
      out += " ";
    }
    if (!info) continue;
    for (int l = 0; l < f->lines && l < 50 && l < info->lineCount; ++l) {
      // The 17th byte stays zero, so a line name that uses all 16 bytes is still terminated.
      char lineName[17] = {};
      std::memcpy(lineName, info->lines[l].name, 16);
      std::string ln = GbkToUtf8(lineName);
      if ((name == "MA" || name == "MA2") && l < info->paramCount) {
        ln = Fmt("MA%.0f", info->params[l].value[ZeltarPeriodSlot(m_period)]);
        std::memset(info->lines[l].name, 0, 16);
        std::strncpy(info->lines[l].name, ln.c_str(), 15);
      } else if (name == "VOL" && l >= 1 && l - 1 < info->paramCount) {
        ln = Fmt("MA%.0f", info->params[l - 1].value[ZeltarPeriodSlot(m_period)]);
        std::memset(info->lines[l].name, 0, 16);
        std::strncpy(info->lines[l].name, ln.c_str(), 15);
      }
      const float* o = f->outputs[l];
      // The element read next lies just past six values per bar, so it is touched only when the
      // bar count does not exceed the capacity, itself capped at 32767. With 500 bars and a
      // capacity of 500 the test is 3000 < 3001 and passes.
      const bool room = f->capacity > 0 && 6 * m_barCount < 6 * std::min(f->capacity, 32767) + 1;
      const float codeValue = o && room ? o[6 * m_barCount] : ZeltarMissing();
      // The small addition keeps a code held as 2.99999 from being cut to 2. Missing or
      // out-of-range values become 0, and outputs with codes 1 to 5 get no title.
      const int code = !Missing(codeValue) && codeValue >= 0 && codeValue <= 9999 ? (int)(codeValue + 0.0001f) : 0;
      if (code >= 1 && code <= 5) continue;
      // The line's own colour when the formula gives one, else the window's next default colour.
      const std::uint32_t own = (std::uint32_t)info->lines[l].color;
      const std::int32_t type = info->lines[l].type;
      // Default colours come from entries 12 to 17 in turn. The turn moves on after this choice
      // whether or not the line had its own colour, so a line with its own colour can still use up
      // a default one.
      const COLORREF colour = own <= 0xFFFFFFu && info->lines[l].width >= 1 ? (COLORREF)own : g_Colors[12 + rotation % 6];
      if (m_hasOverlay || (type != 1 && type != 2 && type != 8 && code != 2 && code != 3)) rotation = (rotation + 1) % 6;
      std::string item;
      if (!o || bar < 0 || bar >= m_barCount || Missing(o[bar])) item = Fmt("%s:-", ln.c_str());
      else item = Fmt(m_threeDecimals ? "%s:%-8.3f" : "%s:%-8.2f", ln.c_str(), o[bar]);
      // When the list is full the piece still goes into the text; DrawWindowTitle then draws it in
      // colour 12 and keeps no extent for it.
      if (w.titleCount < kFxtMaxTitleItems) w.titles[w.titleCount++] = fxt_title_item{s, l, 0, 0, colour};
      out += item + " ";
      // The arrow option: which way the value went since the bar before.
      if (g_FxtTitleArrows && o && bar >= 1 && bar < m_barCount && !Missing(o[bar]) && !Missing(o[bar - 1]) &&
          std::fabs(o[bar] - o[bar - 1]) >= 0.0001f)
        out += o[bar] > o[bar - 1] ? "↑ " : "↓ ";
    }
  }
  return out;
}

void CFxtUnit::DrawWindowTitle(CDC* dc, int wi, int barOffset) {
  window_record& w = m_windows[wi];
  // This call must come first, since it also refills the w.titles entries whose colours are read
  // and whose extents are written below.
  const std::string text = WindowTitleText(wi, barOffset);
  if (text.empty()) return;
  // Draw piece by piece: the name and period in the text colour, the values in the line colours.
  int x = w.frame.left + 2;
  const int y = w.frame.top + 2;
  std::size_t pos = 0;
  // item walks through w.titles as value pieces are met. overlay counts the bracketed names: the
  // first takes palette entry 29 + 0 - 24 = 5, the second 6, the third 7.
  int item = 0, overlay = 0;
  const std::string head = text.substr(0, text.find("  ") == std::string::npos ? text.size() : text.find("  "));
  auto put = [&](const std::string& s, COLORREF c) {
    Text(dc, x, y, c, s);
    x += dc->GetTextExtent(s).cx;
  };
  // Both icon rectangles are emptied before each drawing of window 0, so an icon that is no longer
  // shown leaves no place to click.
  if (wi == 0) m_systemIcon = m_colorKIcon = RECT{};
  if (wi == 0 && w.slot[0] && w.slot[0]->kind == FXT_KIND_KLINE) {
    // The name and period, then (without overlays) the icons of the shown
    // colour K-line and trading system, each kept for a click on it.
    const std::size_t end = text.find(") ");
    // The part up to the bracket is drawn in one go because a security name may itself contain
    // blanks, which the loop below would take for separators.
    if (end != std::string::npos) {
      put(text.substr(0, end + 1), g_Colors[9]);
      x += 4;
      pos = end + 2;
    }
    if (!m_hasOverlay)
      for (int kind : {FXT_KIND_COLORK, FXT_KIND_SYSTEM}) {
        bool shown = false;
        for (int s = 0; s < w.slotCount; ++s) shown = shown || (w.slot[s] && w.slot[s]->kind == kind);
        if (!shown) continue;
        const bool selected = m_pick.active && m_pick.window == 0 && m_pick.kind == kind;
        DrawFxtTitleIcon(dc, kind, selected ? 1 : 0, x, w.frame.top);
        (kind == FXT_KIND_COLORK ? m_colorKIcon : m_systemIcon) = RECT{x, w.frame.top, x + 16, w.frame.top + 32};
        x += 20;
      }
  }
  // Split at blanks: every "name:value" piece is one line's value.
  while (pos < text.size()) {
    std::size_t e = text.find(' ', pos);
    if (e == std::string::npos) e = text.size();
    const std::string piece = text.substr(pos, e - pos);
    if (!piece.empty()) {
      const bool value = piece.find(':') != std::string::npos;
      COLORREF c = g_Colors[9];
      const bool arrow = piece == "↑" || piece == "↓";
      if (arrow) {
        // Right after its value, in the rise or fall colour.
        c = piece == "↑" ? g_Colors[3] : g_Colors[6];
        // Takes back the 4 pixels the previous round added after its piece.
        x -= 4;
      } else if (piece[0] == '[' && piece.back() == ']') {
        // Overlaid securities in the overlay colours their bars take, in slot order.
        c = CDrawKit::kPalette[std::clamp(29 + overlay++ - 24, 0, 16)];
      } else if (value) {
        c = item < w.titleCount ? w.titles[item].colour : g_Colors[12];
        if (item < w.titleCount) {
          // The extent is measured as the piece is drawn, so it follows the current font and the
          // pieces before it.
          w.titles[item].left = x;
          w.titles[item].right = x + dc->GetTextExtent(piece).cx;
        }
        ++item;
      }
      put(piece, c);
    }
    // An empty piece between two blanks also moves on by 4 pixels. The value 12.34 is padded to
    // eight characters with three blanks and followed by one more, which makes a gap of 16 pixels.
    x += 4;
    pos = e + 1;
  }
  (void)head;
}

void CFxtUnit::DrawTitles(CDC* dc, int x, int y) {
  if (IsMultiChart()) return;   // the header line stands in their place
  // A negative x means no pointer, and the titles then tell the values of the last shown bar.
  int off = m_lastShown - m_firstShown;
  if (x >= 0) off = XToShownBar(x);
  for (int w = 0; w < m_windowCount; ++w) {
    if (m_windows[w].slotCount == 0) continue;
    RECT strip{m_windows[w].frame.left + 1, m_windows[w].frame.top + 1, m_windows[w].frame.right,
               m_windows[w].frame.top + 15};
    // Paint draws the titles after the windows, so the strip is cleared first to keep curves and
    // bars from showing through the text.
    dc->FillSolidRect(&strip, g_Colors[0]);
    DrawWindowTitle(dc, w, off);
  }
  DrawPointInfoLine(dc, m_cursorBar >= 0 ? m_cursorBar : m_firstShown + off);
}

void CFxtUnit::DrawFrame(CDC* dc) {
  CPen pen(PS_SOLID, 1, g_Colors[1]);
  CPen* old = dc->SelectObject(&pen);
  const int right = RectWidth(localRect);
  const int ax = right - kFxtPriceAxisWidth;
  // A multi-chart cell's window lines stop at the price axis.
  const int lineEnd = IsMultiChart() ? ax : right;
  for (int w = 0; w < m_windowCount; ++w) Line(dc, 0, m_windows[w].frame.bottom, lineEnd, m_windows[w].frame.bottom);
  Line(dc, ax, 0, ax, RectHeight(localRect));
  // The old pen goes back before the local one is destroyed, since a GDI pen must not be deleted
  // while a device context still holds it.
  dc->SelectObject(old);
  if (IsMultiChart()) DrawMultiHeader(dc);
}

// The list grows with the cell's width: above 200 pixels the percent change joins, above 240 the
// difference, from 281 the amount or last volume, and above 300 the turnover of a non-index
// security. Texts and colours are added in pairs, so both vectors keep the same length when
// colours is given.
std::vector<std::string> CFxtUnit::MultiHeaderItems(std::vector<COLORREF>* colours) const {
  std::vector<std::string> items;
  if (colours) colours->clear();
  if (!security) return items;
  auto add = [&](std::string t, COLORREF c) {
    items.push_back(std::move(t));
    if (colours) colours->push_back(c);
  };
  const int W = RectWidth(localRect);
  const std::string name(security->name, strnlen(security->name, sizeof security->name));
  // Padding is done on the GBK bytes, before the conversion, because there a Chinese character
  // takes two bytes. A name of three such characters has 6 bytes and gets two blanks in front, so
  // short names line up with names of four.
  add(GbkToUtf8(Fmt("%8s ", name.c_str())), g_Colors[9]);
  add(Fmt("(%s)", PeriodName(m_period, "").c_str()), g_Colors[9]);
  const double last = m_quote.last, prev = m_quote.prev_close;
  // Without a last price there is no change to compute, and the header stops at name and period.
  if (last < 0.0001) return items;
  // An unknown previous close is coloured like an unchanged price; otherwise a rise takes colour 3
  // and a fall colour 6.
  const COLORREF c = prev <= 0.0001 || std::fabs(last - prev) < 0.00001 ? g_Colors[5] : last > prev ? g_Colors[3] : g_Colors[6];
  const int dec = GetPriceDecimals(security) == 3 ? 3 : 2;
  add(Fmt(dec == 3 ? "%.3f" : "%.2f", last), c);
  if (W > 200 && prev > 0.0001) add(Fmt("%.2f%%", (last - prev) * 100.0 / prev), c);
  if (W > 240 && prev > 0.0001) {
    const char* arrow = std::fabs(last - prev) < 0.00001 ? "  " : last > prev ? "▲" : "▼";
    add(Fmt(dec == 3 ? "%s%.3f" : "%s%.2f", arrow, std::fabs(last - prev)), c);
  }
  if (W >= 281) {
    if (isIndex) {
      add("成交额" + FormatAmount(m_quote.amount), g_Colors[9]);
    } else {
      add(Fmt("现量%u", (unsigned)m_quote.last_volume), g_Colors[9]);
      if (W > 300 && security->float_shares > 1.f) {
        const double unit = security->volume_unit > 0 ? security->volume_unit : 100.0;
        // Volume times unit gives shares, and the result is already in percent: 50000 lots of 100
        // against a float_shares of 10000 give 5000000 / 1000000 = 5.00. That holds when
        // float_shares counts in ten thousands of shares.
        const double rate = (double)m_quote.volume * unit / ((double)security->float_shares * 100.0);
        std::string t = Fmt("%9.2f%%", rate);
        const std::size_t a = t.find_first_not_of(' ');
        add("换手" + (a == std::string::npos ? t : t.substr(a)), g_Colors[9]);
      }
    }
  }
  return items;
}

void CFxtUnit::DrawMultiHeader(CDC* dc) {
  std::vector<COLORREF> colours;
  const std::vector<std::string> items = MultiHeaderItems(&colours);
  const int right = RectWidth(localRect) - kFxtPriceAxisWidth;
  int x = m_windows[0].frame.left + 2;
  const int y = m_windows[0].frame.top + 3;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const int w = dc->GetTextExtent(items[i]).cx;
    // The first item that does not fit ends the row, so a shorter one after it is not drawn out of
    // its place.
    if (x + w > right) break;   // as far as the width allows
    // The page's selected cell: its name on the selection colour, as the intraday cells mark it.
    const bool mark = i == 0 && m_unitFlag;
    if (mark) {
      dc->SetBkMode(OPAQUE);
      dc->SetBkColor(g_Colors[10]);
    }
    Text(dc, x, y, colours[i], items[i]);
    // The rest of the picture relies on the transparent mode Paint has set.
    if (mark) dc->SetBkMode(TRANSPARENT);
    x += w + 4;
  }
}

int CFxtUnit::FindLastGap(double* lower, double* upper, int* before) const {
  // Back from the last shown bar: the first earlier bar that lies wholly
  // above or below every bar after it leaves the price gap not yet closed.
  if (m_barCount <= 0 || !m_head) return 0;
  const bar_record* b = Bars();
  const int last = std::min(m_lastShown, m_barCount - 1);
  // lo and hi span the bars already passed. Say the last bar runs from 10.50 to 11.00 and the one
  // before from 10.20 to 10.80: they overlap and lo becomes 10.20. If the next earlier bar has a
  // high of 10.00, the result is 1 with the gap from 10.00 to 10.20. The outputs are written only
  // when a gap is found.
  double lo = b[last].low, hi = b[last].high;
  for (int k = last - 1; k >= std::max(0, m_firstShown); --k) {
    if (b[k].high < lo - 0.0001) {   // a gap up
      *lower = b[k].high;
      *upper = lo;
      *before = k;
      return 1;
    }
    if (b[k].low > hi + 0.0001) {    // a gap down
      *lower = hi;
      *upper = b[k].low;
      *before = k;
      return -1;
    }
    lo = std::min(lo, (double)b[k].low);
    hi = std::max(hi, (double)b[k].high);
  }
  return 0;
}

void CFxtUnit::DrawLastGap(CDC* dc) {
  double lower = 0, upper = 0;
  int k = -1;
  const int kind = FindLastGap(&lower, &upper, &k);
  if (!kind || k < 0 || k >= (int)m_barX.size()) return;
  const window_record& w = m_windows[0];
  // The box begins just right of the body of the bar before the gap and runs to the plot's right
  // edge. Higher prices have smaller y values, so the upper price gives its top.
  RECT box{m_barX[(std::size_t)k] + (int)(m_barBody / 2) + 1, ValueToY(0, upper, 0), w.plot.right,
           ValueToY(0, lower, 0) + 1};
  if (box.right <= box.left || box.bottom <= box.top) return;
  if (CBrush* brush = g_DrawKit.GetBrush(7)) dc->FillRect(&box, brush);
  CBrush frame(g_Colors[1]);
  dc->FrameRect(&box, &frame);
  const std::string t = Fmt(m_threeDecimals ? "%.3f-%.3f" : "%.2f-%.2f", lower, upper);
  // The price range stands below the box for a gap up and above it for a gap down.
  Text(dc, box.left + 2, kind > 0 ? box.bottom + 2 : box.top - 16, g_Colors[9], t);
}

void CFxtUnit::DrawWindow(CDC* dc, int wi) {
  window_record& w = m_windows[wi];
  if (w.slotCount == 0 || m_barCount <= 0 || m_barX.empty()) return;
  // The early return lies before this point and the loop leaves with continue only, so each saved
  // state is restored at the end and the clipping does not reach the next window.
  const int save = dc->SaveDC();
  dc->IntersectClipRect(w.frame.left + 1, w.frame.top + 1, w.frame.right, w.frame.bottom);
  // Grid lines at the price labels.
  if (g_FxtGridLines)
    for (int i = 0; i < w.labelCount; ++i)
      g_DrawKit.DrawDottedLine(dc, w.frame.left, w.labelY[i], w.frame.right, w.labelY[i], g_Colors[1], 4);
  if (wi == 0 && g_ShowKGap) DrawLastGap(dc);
  // The default colours of the outputs rotate afresh in each window.
  int colour = 0;
  const auto penLimit = (std::uint8_t)(29 + m_overlayCount), brushLimit = (std::uint8_t)(18 + m_overlayCount);
  for (int s = 0; s < w.slotCount; ++s) {
    formula_instance* f = w.slot[s];
    if (!f) continue;
    if (f->kind == FXT_KIND_KLINE) {
      DrawBars(dc, wi, s, g_BarStyle, -1, penLimit, brushLimit);
      continue;
    }
    if (f->kind == FXT_KIND_SPECIAL) {
      DrawSpecialChart(dc, wi, s);
      continue;
    }
    if (f->kind == FXT_KIND_SYSTEM) {
      DrawSystemSignals(dc, wi, s);
      continue;
    }
    if (f->kind != FXT_KIND_INDEX || !f->outputs[0] || !g_CalcInterface) continue;
    tag_INDEXINFO* info = g_CalcInterface->GetIndexInfo(0, (long)f->number);
    if (!info) continue;
    if (info->state & ZELTAR_STATE_DISABLED || info->state & ZELTAR_STATE_BADCOMPILE || info->state & ZELTAR_STATE_DELETED) {
      const char* t = (info->state & ZELTAR_STATE_DISABLED) ? "公式:%s 已被禁用"
                      : (info->state & ZELTAR_STATE_BADCOMPILE) ? "公式:%s 编译未通过"
                                                                 : "公式:%s 已经删除";
      Text(dc, (w.frame.left + w.frame.right) / 2 - 60, (w.frame.top + w.frame.bottom) / 2, g_Colors[9],
           Fmt(t, GbkToUtf8(NameOf(f)).c_str()));
      continue;
    }
    if (info->state & ZELTAR_STATE_FUTURE)
      Text(dc, w.frame.left + 2, w.frame.bottom - 15, g_Colors[9], "可能用到未来数据,供参考");
    // The formula asks for the price bars under its lines.
    if (wi != 0) {
      // Window 0, slot 0 names the main bars as the source, drawn on the scale of window wi. The
      // first flag that is set wins, and the bars come before the formula's outputs so that the
      // lines lie on top.
      if (info->flags & ZELTAR_FLAG_CANDLES) DrawBars(dc, 0, 0, 0, wi, penLimit, brushLimit);
      else if (info->flags & ZELTAR_FLAG_OHLC) DrawBars(dc, 0, 0, 1, wi, penLimit, brushLimit);
      else if (info->flags & ZELTAR_FLAG_BARS3) DrawBars(dc, 0, 0, 3, wi, penLimit, brushLimit);
    }
    // The counter is passed by address, so several formulas in one window can share a single
    // colour sequence.
    DrawFormulaOutputs(dc, wi, s, &colour);
    if (f->flags & 0x100) {
      for (int r = 0; r < info->refLineCount && r < 4; ++r) {
        const int y = ValueToY(wi, info->refLines[r], s);
        g_DrawKit.DrawDottedLine(dc, w.frame.left, y, w.frame.right, y, g_Colors[9], 2);
      }
    }
  }
  dc->RestoreDC(save);
}

void CFxtUnit::DrawExtremeMarks(CDC* dc) {
  if (m_barCount <= 0 || !m_barsShown || !m_head || IsMultiChart()) return;
  const window_record& w = m_windows[0];
  if (w.frame.bottom - w.frame.top < 50 || m_barX.empty()) return;
  // A maximum within 1 of this negative number is taken to mean that no range was computed, so
  // there is nothing to mark.
  if (std::fabs(m_head->max + 99999999.0) <= 1) return;
  const int axis = RectWidth(localRect) - kFxtPriceAxisWidth;
  const int dec = m_threeDecimals ? 3 : 2;
  for (int which = 0; which < 2; ++which) {
    // The extremes are stored as offsets from the first shown bar, entry 0 for the highest and
    // entry 4 for the lowest, and become bar numbers by adding m_firstShown.
    const int i = m_firstShown + m_head->extremes[which ? 4 : 0];
    if (i < 0 || i >= m_barCount) continue;
    const double v = which ? m_head->min : m_head->max;
    const int x = m_barX[i], y = ValueToY(0, v, 0);
    char fmt[16];
    // The doubled percent sign survives the formatting, so 2 decimals give the format "%.2f" for
    // the next line.
    std::snprintf(fmt, sizeof fmt, "%%.%df", dec);
    const std::string t = Fmt(fmt, v);
    const int tw = dc->GetTextExtent(t).cx;
    // Close to the price axis the mark turns to the left: with the axis at 800, a bar at 741 gives
    // 801 and turns, while one at 740 does not.
    const bool left = x + 60 > axis;
    CPen pen(PS_SOLID, 1, g_Colors[9]);
    CPen* old = dc->SelectObject(&pen);
    const int ty = which ? y : std::max(y - 12, w.frame.top + 16);   // clear of the title line
    if (left) {
      Line(dc, x - 2, y, x - 12, y);
      Text(dc, x - 14 - tw, ty, g_Colors[9], t);
    } else {
      Line(dc, x + 2, y, x + 12, y);
      Text(dc, x + 14, ty, g_Colors[9], t);
    }
    dc->SelectObject(old);
  }
}

// The labels are placed without drawing: the caller passes a function that measures text, and a
// null one counts every text as having no width. The first label sits at the first shown bar,
// without a tick, and gives the date for minute bars or the year for others. Later labels must
// keep their distance from the one before and end before the right edge.
std::vector<fxt_time_label> FxtTimeLabels(const bar_record* bars, int first, int last, const int* x, bool minute,
                                          int right, int (*textWidth)(const std::string&, void*), void* measure) {
  std::vector<fxt_time_label> out;
  if (!bars || !x || first < 0 || last < first) return out;
  auto width = [&](const std::string& t) { return textWidth ? textWidth(t, measure) : 0; };
  auto add = [&](int at, std::string text, int since) {
    fxt_time_label l;
    l.x = at;
    l.text = std::move(text);
    l.tick = since >= 0;
    // A label with a predecessor gets three marks that divide the distance between them in four:
    // from 100 to 180 they stand at 120, 140 and 160.
    if (since >= 0)
      for (int q = 0; q < 3; ++q) l.quarters[q] = since + (at - since) * (q + 1) / 4;
    out.push_back(std::move(l));
  };
  if (minute) {
    const int md = BarMonthDay(bars[first].date);
    add(x[first], Fmt("%02d月%02d日", md / 100, md % 100), -1);
    int lastLabel = x[first];
    for (int i = first + 1; i <= last; ++i) {
      // The limit of 60 leaves room for the longer date text at the left, and after it labels
      // stand more than 40 pixels apart.
      if (bars[i].date == bars[i - 1].date || x[i] <= 60 || x[i] <= lastLabel + 40) continue;
      const int mi = BarMinute(bars[i].date);
      std::string t = Fmt("%02d:%02d", mi / 60, mi % 60);
      // Bars run from left to right, so once a label passes the edge the ones after it would as
      // well.
      if (x[i] + 1 + width(t) > right) break;
      add(x[i], std::move(t), lastLabel);
      lastLabel = x[i];
    }
    return out;
  }
  add(x[first], Fmt("%04d年", bars[first].date / 10000), -1);
  int lastTick = x[first], lastEnd = x[first] + 40;
  for (int i = first + 1; i <= last; ++i) {
    // A date of 20240315 gives 202403 and then month 3. A month whose first bar stands too near
    // the label before gets none, because its later bars no longer differ in month from their
    // predecessor.
    const int m = (bars[i].date / 100) % 100, pm = (bars[i - 1].date / 100) % 100;
    if (m == pm || x[i] <= 40 || x[i] <= lastEnd + 15) continue;
    const std::string t = Fmt("%d", m);
    if (x[i] + 1 + width(t) > right) break;
    add(x[i], t, lastTick);
    lastTick = x[i];
    lastEnd = x[i] + width(t);
  }
  return out;
}

// Negative cursor coordinates mean no cross-hair, and the date box is then left out.
void CFxtUnit::DrawTimeAxis(CDC* dc, int cx, int cy) {
  const int top = RectHeight(localRect) - kFxtTimeAxisHeight;
  const int width = RectWidth(localRect) - kFxtPriceAxisWidth;
  dc->FillSolidRect(0, top, width, kFxtTimeAxisHeight, g_Colors[0]);
  CPen pen(PS_SOLID, 1, g_Colors[1]);
  CPen* old = dc->SelectObject(&pen);
  Line(dc, 0, top, width, top);
  Line(dc, 0, top, 0, top + kFxtTimeAxisHeight);
  if (m_barCount > 0 && !m_barX.empty()) {
    const int last = std::min(m_lastShown, m_barCount - 1);
    const std::vector<fxt_time_label> labels = FxtTimeLabels(
        Bars(), m_firstShown, last, m_barX.data(), IsMinute(m_period), width,
        [](const std::string& t, void* d) { return static_cast<CDC*>(d)->GetTextExtent(t).cx; }, dc);
    for (const fxt_time_label& l : labels) {
      Text(dc, l.x + 1, top + 1, g_Colors[9], l.text);
      if (l.tick) Line(dc, l.x, top, l.x, top + 16);
      for (int q : l.quarters)
        if (q >= 0) Line(dc, q, top, q, top + 4);
    }
  }
  // The cursor's bar under the cross-hair.
  if (cx >= 0 && cy >= 0 && cx < width && cy < top) {
    // This text remains when the cursor stands where there is no bar.
    std::string t = "--- ";
    // The keyboard cursor knows its bar directly; for the mouse the bar is worked out from the x
    // position.
    const int bar = m_keyCursor ? m_keyBar : m_firstShown + XToShownBar(cx);
    if (m_barCount > 0 && bar >= 0 && bar < m_barCount) {
      const int d = Bars()[bar].date;
      if (IsMinute(m_period)) {
        const int md = BarMonthDay(d), mi = BarMinute(d);
        t = Fmt("%02d/%02u %2u:%02u", md / 100, (unsigned)(md % 100), (unsigned)(mi / 60), (unsigned)(mi % 60));
      } else {
        static const char* kWeek[7] = {"日", "一", "二", "三", "四", "五", "六"};
        const int y = d / 10000, mo = (d / 100) % 100, da = d % 100;
        // Day of the week (Sakamoto's rule).
        static const int kT[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
        // January and February count with the year before, so a leap day takes effect from March
        // on. For 2024/03/15 the sum is 2024 + 506 - 20 + 5 + 2 + 15 = 2532, which leaves 5 when
        // divided by 7, the entry for Friday.
        const int yy = mo < 3 ? y - 1 : y;
        const int wd = ((yy + yy / 4 - yy / 100 + yy / 400 + kT[(mo + 11) % 12] + da) % 7 + 7) % 7;
        t = Fmt("%4u/%02u/%02u/%s", (unsigned)y, (unsigned)mo, (unsigned)da, kWeek[wd]);
      }
    }
    const int tw = dc->GetTextExtent(t).cx + 1;
    int bx = cx;
    // A box that would run into the price axis is put to the left of the cursor instead.
    if (bx + tw > width) bx = cx - tw;
    RECT box{bx, top + 1, bx + tw + 1, top + kFxtTimeAxisHeight};
    dc->FillSolidRect(&box, g_Colors[0]);
    CBrush frame(g_Colors[1]);
    dc->FrameRect(&box, &frame);
    Text(dc, bx + 1, top + 1, g_Colors[9], t);
  }
  dc->SelectObject(old);
}

// Labels start at a base price and go by steps, first upward and then downward, until the shown
// range is left. Modes 2 and 5 start at the lowest shown price and so go upward only. The y
// positions of the ticks are kept in w.labelY, from which DrawWindow draws the grid lines.
void CFxtUnit::DrawRelativeLabels(CDC* dc) {
  window_record& w = m_windows[0];
  if (m_barCount <= 0) return;
  const int ax = RectWidth(localRect) - kFxtPriceAxisWidth;
  const int half = 6;
  const int mode = m_axisMode;
  const bar_record* bars = Bars();
  // The base is the close of the bar before the last shown one in modes 1 and 4, the lowest shown
  // price in modes 2 and 5, and the open of the first shown bar in mode 3. It is divided by below,
  // so it is kept above zero.
  double B = 0;
  if (mode == 1 || mode == 4) B = bars[std::max(0, m_lastShown - 1)].close;
  else if (mode == 2 || mode == 5) B = w.shownMin;
  else B = bars[m_firstShown].open;
  B = std::max(B, 0.0001);
  const double mx = w.shownMax, mn = w.shownMin;
  double step = 0.01 * std::max(1, g_FxtIntervalCount);
  // Steps are fractions of the base. In mode 2 a range from 10 to 18 with four divisions gives 8 /
  // (4 * 10) = 0.2, which moves 2.00 at a time. In mode 3 the step doubles until at most 20 fit: a
  // range of half the base goes from 0.01 through 0.02, still 25 steps, to 0.04 with 12.5.
  if (mode == 2) step = (mx - mn) / (std::max(1, g_FxtEqualDivisions) * B);
  else if (mode == 4 || mode == 5) step = 0.1;
  else if (mode == 3)
    while ((mx - mn) / (step * B) > 20) step *= 2;
  static const double kGolden[7] = {0, 19.1, 38.2, 50, 61.8, 80.9, 100};
  // Mode 4 needs 26 pixels between texts instead of 10, since its percentage stands under the
  // price.
  const int m = mode == 4 ? 8 : 0;
  // In mode 4 the window's limits are logarithms to base 10, so the price is converted before the
  // comparison.
  auto above = [&](double v) { return mode == 4 ? std::log10(std::max(v, 0.0001)) < w.max - 0.0001 : v < mx - 0.0001; };
  auto belowOk = [&](double v) {
    return (mode == 4 ? std::log10(std::max(v, 0.0001)) > w.min + 0.0001 : v > mn + 0.0001) && v > 0.01 * B;
  };
  CPen pen(PS_SOLID, 1, g_Colors[1]);
  CPen* old = dc->SelectObject(&pen);
  for (int dir = 1; dir >= -1; dir -= 2) {
    if (dir < 0 && (mode == 2 || mode == 5)) break;
    int lastText = -100000, lastTick = -100000;
    // The small deduction lets the last level through. At 100 percent the value would otherwise
    // equal the highest shown price, and above() accepts only values more than 0.0001 below it.
    double v = mode == 5 ? (mx - mn) * kGolden[0] * 0.01 + B - 0.0002 : B;
    for (int k = 0; k < 200; ++k) {
      const int y = ValueToY(0, v, 0);
      // A level too near the frame's edge gets neither text nor tick, but the walk goes on to the
      // next one.
      if (y + m + 8 < w.frame.bottom && y - m - 20 > w.frame.top) {
        if (std::abs(y - lastText) > 2 * m + 10) {
          std::string t;
          if (mode != 3) {
            if (std::fabs(std::trunc(v)) >= 1000) t = Fmt("%5.0f", v);
            else if (std::fabs(std::trunc(v)) >= 100) t = Fmt("%5.1f", v);
            else t = Fmt(m_threeDecimals && v < 10 ? "%5.3f" : "%5.2f", v);
          }
          double p = 0;
          bool pct = false;
          // Mode 3 gives the distance from the base, so 10.40 on a base of 10.00 is 4 percent, and
          // shows no price. Mode 5 gives the place within the shown range for levels 1, 2, 4 and
          // 5; the lowest, middle and highest levels show the price alone.
          if (mode == 3) {
            p = (v - B) * 100 / B;
            pct = true;
          } else if (mode == 5 && k >= 1 && k <= 5 && k != 3) {
            p = (v - B) * 100 / std::max(mx - mn, 0.0001);
            pct = true;
          } else if (mode == 4 && k > 0) {
            p = 10.0 * k * dir;
            pct = true;
          }
          std::string ps;
          if (pct) ps = (mode == 5 || ((mode == 3 || mode == 4) && m_percentFits)) ? Fmt("%4.1f%%", p) : Fmt("%5d%%", (int)std::lround(p));
          auto trim = [](std::string x) {
            const std::size_t a = x.find_first_not_of(' ');
            return a == std::string::npos ? x : x.substr(a);
          };
          if (!t.empty()) {
            t = trim(t);
            Text(dc, RectWidth(localRect) - 2 - dc->GetTextExtent(t).cx, y - half, g_Colors[9], t);
          }
          if (!ps.empty()) {
            ps = trim(ps);
            const int py = mode == 3 ? y - half : y + half - 3;
            Text(dc, RectWidth(localRect) - 2 - dc->GetTextExtent(ps).cx, py, g_Colors[9], ps);
          }
          lastText = y;
        }
        // Ticks may stand closer together than texts, so a level can have a tick and a grid line
        // without a number beside it.
        if (std::abs(y - lastTick) > 8) {
          Line(dc, ax + 1, y, ax + 7, y);
          if (w.labelCount < kFxtMaxLabels) w.labelY[w.labelCount++] = y;
          lastTick = y;
        }
      }
      double next;
      if (mode == 5) {
        if (k + 1 >= 7) break;
        next = (mx - mn) * kGolden[k + 1] * 0.01 + B - 0.0002;
      } else if (dir > 0) {
        // Modes 1 and 4 multiply while the others add: with a base of 10 and a step of 0.01 the
        // levels are 10.10 and 10.201 in mode 1, but 10.10 and 10.20 in mode 3.
        next = (mode == 1 || mode == 4) ? v * (1 + step) : v + step * B;
      } else {
        next = (mode == 1 || mode == 4) ? v - step * v : v - step * B;
      }
      if (dir > 0 ? !above(next) : !belowOk(next)) break;
      v = next;
    }
  }
  dc->SelectObject(old);
}

void CFxtUnit::DrawPriceAxisLabels(CDC* dc, int wi, int, int) {
  window_record& w = m_windows[wi];
  // The count is cleared before the early returns, so a window without a valid axis does not keep
  // the grid lines of an earlier paint.
  w.labelCount = 0;
  if (wi == 0 && m_axisMode >= 1 && m_axisMode <= 5) {
    DrawRelativeLabels(dc);
    return;
  }
  if (!w.axisValid) return;
  const int ax = RectWidth(localRect) - kFxtPriceAxisWidth;
  const int half = 6;
  CPen pen(PS_SOLID, 1, g_Colors[1]);
  CPen* old = dc->SelectObject(&pen);
  int prevY = 100000;
  for (int k = 0;; ++k) {
    const double v = w.firstTick + k * w.tickStep;
    // The second limit ends the loop even when the tick step is zero and the first can never be
    // reached.
    if (k * w.tickStep > w.tickRange || k > 200) break;
    const int y = ValueToY(wi, v, 0);
    if (!(y + 8 < w.frame.bottom && y - 14 > w.frame.top)) continue;
    if (std::abs(prevY - y) <= 6) continue;
    std::string t;
    // Large values are shown in units, which the note at the foot of the window names: 1250000
    // with a unit of 10000 becomes 125.
    if (w.axisUnit) t = Fmt("%5ld", (long)std::lround(v / w.axisUnit));
    else if (std::fabs(std::trunc(v)) >= 1000) t = Fmt("%5.0f", v);
    else if (std::fabs(std::trunc(v)) >= 100) t = Fmt("%5.1f", v);
    else t = Fmt(m_threeDecimals && std::fabs(v) < 10 ? "%5.3f" : "%5.2f", v);
    const std::size_t a = t.find_first_not_of(' ');
    t = a == std::string::npos ? t : t.substr(a);
    const int tw = dc->GetTextExtent(t).cx;
    Text(dc, RectWidth(localRect) - 2 - tw, y - half, g_Colors[9], t);
    if (!IsMultiChart()) Line(dc, ax + 1, y, ax + 7, y);
    if (w.labelCount < kFxtMaxLabels) w.labelY[w.labelCount++] = y;
    prevY = y;
  }
  if (w.axisUnit) {
    const std::string u = w.axisUnit == 1000000 ? "X100万" : w.axisUnit == 100000 ? "X10万" : w.axisUnit == 10000 ? "X1万"
                                                                                                           : Fmt("X%d", w.axisUnit);
    Text(dc, ax + 3, w.plot.bottom - 16, g_Colors[9], u);
  }
  dc->SelectObject(old);
}

void CFxtUnit::DrawPriceAxis(CDC* dc, int x, int y) {
  if (RectHeight(localRect) <= 16) return;
  const int ax = RectWidth(localRect) - kFxtPriceAxisWidth;
  const int H = RectHeight(localRect);
  // The strip is the chart's background (Paint filled the whole picture just
  // before); a multi-chart cell's strip runs the full height, closed by a line
  // along its top.
  for (int w = 0; w < m_windowCount; ++w) {
    if (m_barCount > 0) DrawPriceAxisLabels(dc, w, x, y);
  }
  if (IsMultiChart()) {
    CPen pen(PS_SOLID, 1, g_Colors[1]);
    CPen* old = dc->SelectObject(&pen);
    Line(dc, ax, 0, ax + kFxtPriceAxisWidth, 0);
    Line(dc, ax, 0, ax, H);
    dc->SelectObject(old);
  }
  // The value at the cross-hair's height.
  for (int w = 0; w < m_windowCount && x >= 0 && y >= 0; ++w) {
    const window_record& win = m_windows[w];
    // The top row belongs to a window and the bottom row does not, so on a border shared by two
    // windows the value is shown once.
    if (y < win.frame.top || y >= win.frame.bottom || win.slotCount == 0) continue;
    const double v = YToValue(w, y);
    std::string t;
    if (win.axisUnit) t = Fmt("%d", (int)(v / win.axisUnit));
    else if (m_threeDecimals) t = Fmt("%6.3f", v);
    else if (security && security->prev_close >= 900) t = Fmt("%6.1f", v);
    else t = Fmt("%6.2f", v);
    // The pointer's price as the box shows it (the keys' cursor keeps its bar's close).
    if (w == 0 && !m_keyCursor) g_FxtCursorInfo.mousePrice = (float)v;
    // The box stands on the cross-hair's line and is cut off at the top of the picture.
    RECT box{ax + 1, std::max(0, y - 16), RectWidth(localRect), y};
    dc->FillSolidRect(&box, g_Colors[0]);
    CBrush frame(g_Colors[1]);
    dc->FrameRect(&box, &frame);
    const std::size_t a = t.find_first_not_of(' ');
    if (a != std::string::npos) t = t.substr(a);
    // A value wider than the box (an index above 10,000 in this font) gives
    // up its decimals rather than running out of the box at the left.
    const int room = (int)(box.right - box.left) - 3;
    const int shown = m_threeDecimals ? 3 : security && security->prev_close >= 900 ? 1 : 2;
    // Each round prints with one decimal less: 12345.67 becomes 12345.7 and, if that is still too
    // wide, 12346. Values shown in axis units have no decimals to give up.
    for (int places = shown; !win.axisUnit && places > 0 && dc->GetTextExtent(t).cx > room; --places)
      t = Fmt("%.*f", places - 1, v);
    Text(dc, RectWidth(localRect) - 2 - dc->GetTextExtent(t).cx, box.top + 1, g_Colors[9], t);
  }
}

void CFxtUnit::Paint(CDC* target) {
  const int W = RectWidth(localRect), H = RectHeight(localRect);
  if (H <= 16 || W <= kFxtPriceAxisWidth || !target) return;
  // The layout first: its notice may have the page paint other units into
  // the target.
  if (security) {
    // A new layout moves the windows, so the ranges and ticks have to be computed again. The dirty
    // flag is cleared before the notice goes out, and a paint started by that notice does not
    // repeat the work.
    if (m_layoutDirty) {
      LayoutWindows();
      m_rangesDirty = 1;
    }
    if (m_rangesDirty) {
      LayoutBars(1, 0);
      ComputeAllAxisTicks();
      PublishChartData(RectHeight(localRect), m_lastShown);
      m_rangesDirty = 0;
      Notify(3);
    }
  }
  // The picture goes straight into the target (a target clipped to many
  // rectangles gets it through a bitmap kept from one paint to the next).
  CPictureDC picture(target, rect.left, rect.top, W, H, &m_canvas);
  CDC& mem = *picture.dc();
  mem.FillSolidRect(0, 0, W, H, g_Colors[0]);
  mem.SetBkMode(TRANSPARENT);
  CFont* oldFont = g_DrawKit.SelectFont(&mem, 1);
  if (security) {
    // The keyboard cursor is placed before its coordinates are read below. The mouse takes
    // priority over it, and -1 stands for neither.
    PlaceKeyCursor();
    int cx = -1, cy = -1;
    if (m_mouseOn && m_mouseX > 0) {
      cx = m_mouseX;
      cy = m_mouseY;
    } else if (m_keyCursor && (m_keyX > 0 || m_keyY > 0)) {
      cx = m_keyX;
      cy = m_keyY;
    }
    // Without a cross-hair the axes show no read-outs: a date and a value
    // at the pointer would tell of a point the titles do not show.
    m_readoutX = cx;
    m_readoutY = cy;
    // The axis comes before the windows because it fills the label positions that DrawWindow uses
    // for its grid lines.
    DrawPriceAxis(&mem, cx, cy);
    DrawFrame(&mem);
    if (m_barCount > 0 && m_barsShown) {
      SyncSelectionFromPick();
      for (int w = 0; w < m_windowCount; ++w) DrawWindow(&mem, w);
      PaintDrawLines(&mem);
    }
    if (IsMultiChart()) {
      // No period box and no time axis: a line closes the price-axis strip at the bottom.
      CPen pen(PS_SOLID, 1, g_Colors[1]);
      CPen* old = mem.SelectObject(&pen);
      Line(&mem, W - kFxtPriceAxisWidth, H - 1, W, H - 1);
      mem.SelectObject(old);
      DrawMarkerIcons(&mem);
    } else {
      std::string label = PeriodName(m_period, "");
      if (m_period == kPeriodMultiDay) label = Fmt("%d日线", g_MultiDays);
      else if (m_period == kPeriodMultiMin) label = Fmt("%d分钟", g_MultiMinutes);
      Text(&mem, W - kFxtPriceAxisWidth + 4, H - 15, g_Colors[9], label);
      DrawExtremeMarks(&mem);
      DrawMarkerIcons(&mem);
      DrawTimeAxis(&mem, cx, cy);
    }
    if (m_mouseOn && m_mouseX > 0) DrawTitles(&mem, m_mouseX, m_mouseY);
    else if (m_keyCursor && m_barCount > 0 && !m_barX.empty()) DrawTitles(&mem, m_barX[std::min(m_keyBar, m_barCount - 1)], m_keyY);
    else DrawTitles(&mem, -1, -1);
    // The cross-hair.
    if (cx >= 0 && (m_mouseOn || m_keyCursor)) {
      CPen pen(PS_SOLID, 1, g_Colors[9]);
      CPen* old = mem.SelectObject(&pen);
      // The vertical line starts below each window's title strip, which ends 15 pixels under the
      // frame's top, so the title text stays readable.
      for (int w = 0; w < m_windowCount; ++w) Line(&mem, cx, m_windows[w].frame.top + 16, cx, m_windows[w].frame.bottom);
      Line(&mem, 0, cy, W - kFxtPriceAxisWidth, cy);
      mem.SelectObject(old);
    }
  }
  // The old font goes back while the drawing context still exists, before the picture is finished.
  if (oldFont) g_DrawKit.RestoreFont(&mem, oldFont);
  picture.Finish();
  // These marks go straight onto the target, so they must follow Finish; a picture delivered
  // through the bitmap would otherwise cover them.
  DrawIntervalMarks(target);
}
