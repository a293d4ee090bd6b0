// The main-force trajectory and wind vane panels.
#include "units/panels/trajectory_unit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "common/code_rules.h"
#include "common/draw_helpers.h"
#include "common/draw_kit.h"
#include "common/state/look_settings.h"
#include "common/state/shell_state.h"
#include "controls/tip_ctrl.h"
#include "data/stock_table.h"
#include "net/batch_requester.h"
#include "net/hq_messages.h"
#include "net/hq_protocol.h"
#include "net/services/server_state.h"
#include "net/wire/hq_frame.h"
#include "pages/page_services.h"
#include "platform/gui/dc.h"
#include "platform/gui/window.h"
#include "units/fxt/fxt_cursor_info.h"
#include "units/panels/panel_settings.h"

// Turns the stored day statistics of one security into rows of averages or sums over a long
// window, a short window and the day, then paints one row as bars or as pie dials. Reload is the
// way in for data: it parses an answer or sends a request, reads the items again and has
// ComputeZlgjtRows fill the rows. A move of the chart's cursor changes just the cursor date, and
// Draw looks up the matching row without a new read. A change of security empties items and rows,
// and no row is drawn until Reload has run again.
int g_DdeShortPeriod = 10, g_DdeLongPeriod = 60;
int g_HideServiceOffers = 0;

namespace {


// Copied with memcpy because the item is a plain byte buffer without a promise of float alignment.
// NaN and infinity become 0, since one of them in a prefix sum would spoil every later window.
float Field(const unsigned char* item, int k) {
  float v;
  std::memcpy(&v, item + 4 * k, 4);
  return std::isfinite(v) ? v : 0.0f;
}

// Channels are cut to whole numbers, so 101 at 0.6 gives 60. Factors from 0 to 1 keep the result
// within a byte.
COLORREF Scale(COLORREF c, double f) {
  return RGB((int)(GetRValue(c) * f), (int)(GetGValue(c) * f), (int)(GetBValue(c) * f));
}

void DateParts(int date, int* y, int* m, int* d) {
  *y = date / 10000;
  *m = date / 100 % 100;
  *d = date % 100;
}

const char* const kTrajectoryHelp =
    "主力轨迹图\r\n\r\n本功能从当日、短周期、长周期等三个维度统计了主力资金买卖均量（左框）和主力资金买卖累计量（右框）。"
    "\r\n\r\n请确保下载的日线统计数据的完整性。";
const char* const kVaneHelp =
    "主力风向标\r\n\r\n本功能从当日、短周期、长周期等三个维度统计了主动性买量及卖量(外框)和主力资金买量及卖量(内框)。"
    "\r\n\r\n如果所有参与者的主动买卖方向和主力资金的方向一致且都占用较大的比例，则预示着当前证券有走好的风向。"
    "\r\n在分析图中用左右箭头浏览历史K线时，风向标会联动。\r\n\r\n请确保下载的日线统计数据的完整性。";

}  // namespace

// Needs count items of kPkDayItemSize bytes, oldest first, as the windows reach backwards by index
// and not by date. Null items, no items or an unknown mode give an empty result.
std::vector<zlgjt_row> ComputeZlgjtRows(const unsigned char* items, int count, int mode, int shortDays,
                                        int longDays) {
  std::vector<zlgjt_row> out;
  if (!items || count <= 0 || (mode != 1 && mode != 2)) return out;
  shortDays = std::max(1, shortDays);
  longDays = std::max(1, longDays);
  out.resize((size_t)count);
  // Prefix sums of the four fields so that every window is two lookups.
  const int fields[4] = {12, 13, 17, 18};   // active buy, active sell, main-force buy, main-force sell
  // One row more than there are items: row 0 stays zero, so a window starting at the first item
  // needs no special case. Doubles keep the difference of two large running totals accurate.
  std::vector<double> sum((size_t)(count + 1) * 4, 0.0);
  for (int i = 0; i < count; ++i)
    for (int k = 0; k < 4; ++k)
      sum[(size_t)(i + 1) * 4 + k] = sum[(size_t)i * 4 + k] + Field(items + (size_t)i * kPkDayItemSize, fields[k]);
  auto window = [&](int i, int days, int k) {
    // The start is held at the first item. With i = 3, two days give items 2 and 3, while ten days
    // would start at -6 and so give items 0 to 3.
    const int from = std::max(0, i + 1 - days);
    return sum[(size_t)(i + 1) * 4 + k] - sum[(size_t)from * 4 + k];
  };
  for (int i = 0; i < count; ++i) {
    const unsigned char* it = items + (size_t)i * kPkDayItemSize;
    zlgjt_row& r = out[(size_t)i];
    std::memcpy(&r.date, it, 4);
    // The divisors shrink with the window: the fifth item under a 60-day period is averaged over
    // 5, not 60.
    const int nl = std::min(longDays, i + 1), ns = std::min(shortDays, i + 1);
    const double B = Field(it, 17), A = Field(it, 18);
    if (mode == 1) {
      // Window fields 2 and 3 are the main-force pair of the fields table. The net in the third
      // value is a difference of sums, not of the averages beside it.
      r.v[1] = (float)(window(i, longDays, 2) / nl);
      r.v[2] = (float)(window(i, longDays, 3) / nl);
      r.v[3] = (float)(window(i, longDays, 2) - window(i, longDays, 3));
      r.v[4] = (float)(window(i, shortDays, 2) / ns);
      r.v[5] = (float)(window(i, shortDays, 3) / ns);
      r.v[6] = (float)(window(i, shortDays, 2) - window(i, shortDays, 3));
      r.v[7] = (float)B;
      r.v[8] = (float)A;
      r.v[9] = (float)(B - A);
    } else {
      // The three blocks keep the same field order, four values apart, so DrawWindVane can reach a
      // block by its first index 1, 5 or 9.
      for (int k = 0; k < 4; ++k) {
        r.v[1 + k] = (float)window(i, longDays, k);
        r.v[5 + k] = (float)window(i, shortDays, k);
        r.v[9 + k] = Field(it, fields[k]);
      }
    }
  }
  return out;
}

// Relies on rows in rising date order. For rows dated 3, 5 and 8, a cursor at 4 gives index 1 and
// a cursor at 9 gives index 2. kNoCursor lies above real eight-digit dates and so ends at the
// newest row.
int ZlgjtDisplayedRow(const std::vector<zlgjt_row>& rows, int cursorDate) {
  if (rows.empty()) return -1;
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].date >= cursorDate) return (int)i;
  return (int)rows.size() - 1;
}

// Cubing widens a lead: 2 against 1 gives 8/9, about 0.89, instead of 0.67. The negated test also
// sends NaN to 0.5, and the clamp holds the share within 0 and 1 when one input is negative.
double ZlgjtBuyShare(double a, double b) {
  const double a3 = a * a * a, b3 = b * b * b;
  if (!(a3 + b3 >= 1.0)) return 0.5;
  return std::clamp(a3 / (a3 + b3), 0.0, 1.0);
}

CZlgjtUnit::CZlgjtUnit(const unit_create_info* info) : CUnit(info) {
  TakePeriods();
  displayedDate = g_ServerDate;
  // The tooltip needs an owner window. Without one m_tip stays null, and the mouse and hide code
  // return early.
  if (owner) {
    m_tip = new CTipCtrl();
    if (m_tip->Create(owner, 1, TTS_ALWAYSTIP | TTS_NOPREFIX)) {
      m_tip->SetMaxTipWidth(300);
      m_tip->SetDelayTime(TTDT_INITIAL, 10);
      m_tip->m_titleTop = m_tip->m_titleBottom = m_tip->m_bodyColor = RGB(40, 39, 105);
      m_tip->m_titleText = m_tip->m_bodyText = RGB(255, 255, 255);
    }
  }
}

// The unit owns the tooltip. Its window goes before the object that wraps it.
CZlgjtUnit::~CZlgjtUnit() {
  if (m_tip) {
    m_tip->DestroyWindow();
    delete m_tip;
  }
}

CUnit* CreateZlgjtUnit(const unit_create_info* info) {
  auto* u = new CZlgjtUnit(info);
  u->SetMode(info && info->unitType == ZLFXB_UNIT ? 2 : 1);
  return u;
}

// The same value slots mean different things in the two modes, so computed is cleared to keep Draw
// from showing rows built for the other mode.
int CZlgjtUnit::SetMode(int m) {
  if (m == 1 || m == 2) {
    mode = m;
    computed = 0;
    return 1;
  }
  mode = 0;
  return 0;
}

// Sorts the two settings, so 60 and 10 entered the wrong way round still give a short period of 10
// and a long one of 60. The floor of 1 keeps the periods valid as window lengths.
void CZlgjtUnit::TakePeriods() {
  shortPeriod = std::max(1, std::min(g_DdeShortPeriod, g_DdeLongPeriod));
  longPeriod = std::max(1, std::max(g_DdeShortPeriod, g_DdeLongPeriod));
}

std::string CZlgjtUnit::HelpText() const { return mode == 1 ? kTrajectoryHelp : kVaneHelp; }

// An answer has to be parsed before the items are read, so that the read sees the refreshed
// statistics. On a request the items present now are read at once, and a later UM_HQ_ANSWER reads
// them again. The early return leaves the old rows untouched.
void CZlgjtUnit::Reload(int answered, int request) {
  if (!g_HasRightE || RectWidth(rect) <= 0 || RectHeight(rect) <= 0) return;
  if (answered) {
    if (g_HqProtocol) g_HqProtocol->ParseL2Quotes(0, nullptr, 0);
  } else if (g_Online && request && stockNo >= 0) {
    // SendMessage returns after the owner has handled the message, so both the owner and g_ReqTag
    // are set up before the request goes out.
    if (owner) owner->SendMessage(UM_SET_REQUEST_ID, 0, 0);
    g_ReqTag = (unsigned short)MakeUnitTag(unitIndex, 0);
    const short list[1] = {stockNo};
    if (ReqL2QuotesForIndexes(list, 1, 1)) ++requestsSent;
  }
  // Emptied before the lookup, so a security that is not in the table leaves no rows of the
  // previous read behind.
  items.clear();
  itemCount = 0;
  rows.clear();
  computed = 0;
  const security_record* s = g_StockTable ? g_StockTable->GetStockByIndex(stockNo) : nullptr;
  if (!s) return;
  // Room for one item beyond the stored count, which also keeps the buffer non-empty at a count of
  // 0. The clamp below stops a negative or too large return value from leading ComputeZlgjtRows
  // outside the buffer.
  const int room = std::max(0, g_StockTable->GetPkDayCount(s)) + 1;
  items.assign((size_t)room * kPkDayItemSize, 0);
  itemCount = std::clamp(g_StockTable->ReadPkDayStats(s, items.data(), room), 0, room);
  rows = ComputeZlgjtRows(items.data(), itemCount, mode, shortPeriod, longPeriod);
  computed = 1;
}

void CZlgjtUnit::Paint() {
  PaintInMemory([this](CDC* mem) { Draw(mem); });
}

// The tool is removed, not just hidden, so the next hover registers it afresh with the current
// rectangle and text.
void CZlgjtUnit::HideTip() {
  if (!m_tip || !tipShown) return;
  m_tip->Activate(FALSE);
  m_tip->DelTool(owner, kTipId);
  tipShown = 0;
}

void CZlgjtUnit::OnMouseMove(int x, int y) {
  if (!m_tip || !m_tip->IsCreated()) return;
  // helpRect is in unit coordinates and stays empty until DrawHelpIcon has run, so there is no
  // hover before the icon exists.
  const bool inside = !IsRectEmpty(&helpRect) && x >= helpRect.left && x < helpRect.right && y >= helpRect.top &&
                      y < helpRect.bottom;
  if (!inside) {
    HideTip();
    return;
  }
  // Further moves inside the icon must not add the same tool again.
  if (tipShown) return;
  RECT r = helpRect;
  // The tool belongs to the owner window, so the rectangle moves from unit to owner coordinates:
  // 84 in a unit whose left edge is 300 becomes 384.
  OffsetRect(&r, rect.left, rect.top);
  m_tip->AddToolAndActivate(owner, HelpText().c_str(), &r, kTipId);
  tipShown = 1;
}

LRESULT CZlgjtUnit::ProcessMsg(UINT message, WPARAM wParam, LPARAM lParam) {
  // Without a security just the background is painted, and other messages go straight to CUnit.
  if (stockNo == -1) {
    if (message == WM_PAINT) {
      PaintInMemory([this](CDC* mem) { g_DrawKit.FillBar(mem, 0, 0, RectWidth(rect), RectHeight(rect), 6); });
      return 1;
    }
    return CUnit::ProcessMsg(message, wParam, lParam);
  }
  switch (message) {
    case WM_PAINT:
      // A paint with wParam 1 also loads. lParam becomes the wParam of UM_UNIT_REQUEST, where 0
      // sends a request and other values just read the items again.
      if (wParam == 1) ProcessMsg(UM_UNIT_REQUEST, (WPARAM)lParam, 0);
      // The period settings can change while the panel is open. The rows are then rebuilt from the
      // items already held, without a read or a request.
      if (shortPeriod != std::min(g_DdeShortPeriod, g_DdeLongPeriod) ||
          longPeriod != std::max(g_DdeShortPeriod, g_DdeLongPeriod)) {
        TakePeriods();
        rows = ComputeZlgjtRows(items.data(), itemCount, mode, shortPeriod, longPeriod);
      }
      Paint();
      return 1;
    case WM_MOUSEMOVE:
      // The casts to short keep the sign, so 0xFFFB is -5 and not 65531 when the mouse is left of
      // or above the window.
      if (RectWidth(rect) > 0 && RectHeight(rect) > 0)
        OnMouseMove((short)LOWORD((std::uintptr_t)lParam) - rect.left, (short)HIWORD((std::uintptr_t)lParam) - rect.top);
      return 1;
    case UM_L2_PUSHED:   // premium records arrived; only this unit's security reads again
      if ((std::int16_t)wParam != stockNo) return 1;
      Reload(0, 0);
      Paint();
      return 1;
    case UM_HQ_ANSWER:
      // Answers with another wParam repaint without parsing or reading.
      if (wParam == 0) Reload(1, 0);
      Paint();
      return 1;
    case UM_UNIT_SET_STOCK: {
      HideTip();
      const LRESULT r = CUnit::ProcessMsg(message, wParam, lParam);
      // The new security starts at its newest row instead of the day picked for the previous one.
      cursorDate = kNoCursor;
      displayedDate = g_ServerDate;
      items.clear();
      itemCount = 0;
      rows.clear();
      computed = 0;
      return r ? r : 1;
    }
    case UM_UNIT_REQUEST:
      Reload(0, wParam == 0 ? 1 : 0);
      return 1;
    case UM_UNIT_CHART_CURSOR: {
      const fxt_cursor_info& f = g_FxtCursorInfo;
      // A chart of another security (a layout's unlinked chart) does not pick this unit's day.
      const bool same = !f.security || !security || f.security == security;
      // A cursor outside the bars keeps the day shown before. A missing security on either side
      // counts as a match.
      if (same && f.bars && f.count > 0 && f.cursorBar >= 0 && f.cursorBar < f.count) {
        HideTip();
        // The date is kept, not the bar index, because the chart's bars and the rows here need not
        // line up one to one.
        cursorDate = f.bars[f.cursorBar].date;
        Paint();
      }
      return CUnit::ProcessMsg(message, wParam, lParam);
    }
    default: return CUnit::ProcessMsg(message, wParam, lParam);
  }
}

// The branches run from the strongest obstacle to the normal case: no level 2 data for the
// security, no right while online, then the row. If none applies, the frame alone is seen. Font
// and pen are put back at the end for the next user of the DC.
void CZlgjtUnit::Draw(CDC* dc) {
  const int w = RectWidth(rect), h = RectHeight(rect);
  g_DrawKit.FillBar(dc, 0, 0, w, h, 6);
  dc->SetBkMode(TRANSPARENT);
  CFont* oldFont = g_DrawKit.SelectFont(dc, 6);
  CPen* oldPen = g_DrawKit.SelectPen(dc, 0);
  DrawLine(dc, 0, 0, 0, h);
  DrawLine(dc, 0, h - 1, w, h - 1);
  if (g_PanelsLeft && !inLayout) DrawLine(dc, w - 1, 0, w - 1, h);
  RECT all{0, 0, w, h};
  if (!hasLevel2) {
    DrawLabelText(dc, all, mode == 1 ? "该品种无主力轨迹图功能" : "该品种无主力风向标功能");
  } else if (!g_HasRightE && g_Online && !g_HideServiceOffers) {
    DrawTextInRect(dc, all,
                   "主力风向标和主力轨迹图等功能只能用于苇航高级行情专业版中,如需要此功能请联系您的券商或苇航软件了解并开通");
  } else if (mode && computed && hasLevel2) {
    const int k = ZlgjtDisplayedRow(rows, cursorDate);
    if (k >= 0) {
      displayedDate = rows[(size_t)k].date;
      if (mode == 1) DrawTrajectory(dc, rows[(size_t)k]);
      else DrawWindVane(dc, rows[(size_t)k]);
    }
  }
  g_DrawKit.RestorePen(dc, oldPen);
  g_DrawKit.RestoreFont(dc, oldFont);
}

// The help icon: a question mark on a small disc, 12 x 12, at the upper right.
void CZlgjtUnit::DrawHelpIcon(CDC* dc) {
  const int w = RectWidth(rect);
  const int x = w - 16, y = 2;
  // The hover area is 16 x 16, a little larger than the disc. OnMouseMove tests against it.
  helpRect = RECT{w - 16, 2, w, 18};
  CPen pen(PS_SOLID, 1, SchemeColor(9));
  CPen* old = dc->SelectObject(&pen);
  CBrush brush(SchemeColor(9));
  CBrush* oldBrush = dc->SelectObject(&brush);
  dc->Ellipse(x, y, x + 12, y + 12);
  // The local brush and pen must leave the DC before their destructors run at the end of the
  // method.
  dc->SelectObject(oldBrush);
  dc->SelectObject(old);
  CFont* oldFont = g_DrawKit.SelectFont(dc, 0);
  RECT r{x, y, x + 12, y + 12};
  dc->SetTextColor(SchemeColor(0));
  dc->DrawText("?", 1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  g_DrawKit.RestoreFont(dc, oldFont);
}

void CZlgjtUnit::DrawTrajectory(CDC* dc, const zlgjt_row& r) {
  const int W = RectWidth(rect), H = RectHeight(rect);
  // Strips of 19 pixels are kept for the title and the captions, and M leaves another 19 for the
  // numbers at the bar ends. With H = 238, h2 is 100, the zero line is at 119 and M is 81.
  const int h2 = (H - 38) / 2, mid = h2 + 19, M = h2 - 19;
  // Each half has three columns, with the bar in the middle third of its column. With W = 360, c
  // is 60, u is 20 and the bars start at 20, 80 and 140.
  const int c = (W / 2) / 3, u = c / 3;
  const int xs[3] = {u, 4 * c / 3, 7 * c / 3};
  g_DrawKit.FillBar(dc, 1, 0, W - 1, 19, 10);
  DrawLine(dc, 0, 19, W, 19);
  g_DrawKit.DrawDottedLine(dc, 0, mid, W, mid, SchemeColor(1), 2);
  DrawLine(dc, W / 2, 19, W / 2, H);
  DrawHelpIcon(dc);
  double vmax = 0, nmax = 0;
  // Buys and sells share one scale and the nets another, so bar heights cannot be compared between
  // the left and right halves.
  for (int k : {1, 2, 4, 5, 7, 8}) vmax = std::max(vmax, (double)r.v[k]);
  for (int k : {3, 6, 9}) nmax = std::max(nmax, std::fabs((double)r.v[k]));
  // One unit serves both halves. The divisors fit raw values in hundreds of shares: 250000 reads
  // 2500.00 万股 and 25000000 reads 25.00 亿股.
  const bool small = vmax <= 10000000 && nmax <= 10000000;
  const double div = small ? 100.0 : 1000000.0;
  const char* unit = small ? "万股" : "亿股";
  // The floor of 1 prevents a division by zero on a row of zeros. It comes after the choice of
  // unit, which uses the true maxima.
  vmax = std::max(vmax, 1.0);
  nmax = std::max(nmax, 1.0);
  int y, m, d;
  DateParts(displayedDate, &y, &m, &d);
  g_DrawKit.TextOutF(nullptr, dc, 4, 4, SchemeColor(9), "主力轨迹图(%04d年%02d月%02d日) %s", y, m, d, unit);
  const int cy = H - 19;
  g_DrawKit.TextOutF(nullptr, dc, xs[0], cy, SchemeColor(9), "%d日均量", longPeriod);
  g_DrawKit.TextOutF(nullptr, dc, xs[1], cy, SchemeColor(9), "%d日均量", shortPeriod);
  g_DrawKit.TextOutF(nullptr, dc, xs[2], cy, SchemeColor(9), "当日均量");
  g_DrawKit.TextOutF(nullptr, dc, W / 2 + xs[0], cy, SchemeColor(9), "%d日累计", longPeriod);
  g_DrawKit.TextOutF(nullptr, dc, W / 2 + xs[1], cy, SchemeColor(9), "%d日累计", shortPeriod);
  g_DrawKit.TextOutF(nullptr, dc, W / 2 + xs[2], cy, SchemeColor(9), "当日累计");
  // A panel too small for bars still gets its title and captions.
  if (M <= 0 || u <= 0) return;
  const COLORREF up = SchemeColor(3), down = SchemeColor(6);
  // Columns 0, 1 and 2 are the long period, the short period and the day, three values apart in
  // the row.
  for (int col = 0; col < 3; ++col) {
    const double buy = r.v[1 + 3 * col], sell = r.v[2 + 3 * col];
    const int x = xs[col];
    // The largest value reaches nine tenths of M. With M = 81, half the maximum gives 36 pixels.
    const int hb = (int)std::trunc(M * buy / vmax * 0.9), hs = (int)std::trunc(M * sell / vmax * 0.9);
    g_DrawKit.DrawGradientFrame(dc, x, mid - hb, x + u, mid, up, true, false);
    g_DrawKit.TextOutF(nullptr, dc, x, mid - hb - 14, up, "%.2f", buy / div);
    g_DrawKit.DrawGradientFrame(dc, x, mid, x + u, mid + hs, down, true, false);
    // Sells are stored as positive amounts and get their minus here. The net below already carries
    // its sign.
    g_DrawKit.TextOutF(nullptr, dc, x, mid + hs + 4, down, "%.2f", -sell / div);
    const double net = r.v[3 + 3 * col];
    // The height uses the absolute value, and the sign then decides the side of the zero line and
    // the colour.
    const int hn = (int)std::trunc(M * std::fabs(net) / nmax * 0.9);
    const int nx = W / 2 + x;
    if (net >= 0) {
      g_DrawKit.DrawGradientFrame(dc, nx, mid - hn, nx + u, mid, up, true, false);
      g_DrawKit.TextOutF(nullptr, dc, nx, mid - hn - 14, up, "%.2f", net / div);
    } else {
      g_DrawKit.DrawGradientFrame(dc, nx, mid, nx + u, mid + hn, down, true, false);
      g_DrawKit.TextOutF(nullptr, dc, nx, mid + hn + 4, down, "%.2f", net / div);
    }
  }
}

void CZlgjtUnit::DrawWindVane(CDC* dc, const zlgjt_row& r) {
  const int W = RectWidth(rect), H = RectHeight(rect);
  const int Wp = std::max(W, 57);
  // The 95 pixels are five strips of 19: the title, the table heads and three table rows. The
  // lower limits keep the dial geometry positive in a small panel.
  const int h = std::max(H - 95, 114);
  const int c4 = (W - 38) / 4;
  g_DrawKit.FillBar(dc, 1, 0, W - 1, 19, 10);
  g_DrawKit.FillBar(dc, 1, h + 19, W - 1, h + 38, 10);
  for (int y : {19, h + 19, h + 38}) DrawLine(dc, 0, y, W, y);
  DrawHelpIcon(dc);
  int yy, mm, dd;
  DateParts(displayedDate, &yy, &mm, &dd);
  const COLORREF text = SchemeColor(9);
  g_DrawKit.TextOutF(nullptr, dc, 4, 4, text, "主力风向标(%04d年%02d月%02d日)", yy, mm, dd);
  // The table.
  const char* const heads[4] = {"主动买", "主动卖", "主力买", "主力卖"};
  for (int k = 0; k < 4; ++k) g_DrawKit.TextOutF(nullptr, dc, 41 + k * c4, h + 23, text, "%s", heads[k]);
  g_DrawKit.TextOutF(nullptr, dc, 7, h + 42, text, "当日");
  // Starts the caption 4 pixels further left for each added digit, which keeps it about centred in
  // the 38-pixel column.
  auto daysAt = [](int n) { return n < 10 ? 11 : n < 100 ? 7 : 3; };
  g_DrawKit.TextOutF(nullptr, dc, daysAt(shortPeriod), h + 61, text, "%d日", shortPeriod);
  g_DrawKit.TextOutF(nullptr, dc, daysAt(longPeriod), h + 80, text, "%d日", longPeriod);
  double most = 0;
  // The largest of the twelve values picks one unit for the whole table, so its rows stay
  // comparable. A maximum of 250000 is shown as 25.00 百万股.
  for (int k = 1; k <= 12; ++k) most = std::max(most, (double)r.v[k]);
  double div = 100;
  if (most > 10000000) {
    div = 1000000;
    g_DrawKit.TextOutF(nullptr, dc, 5, h + 23, text, "亿股");
  } else if (most > 100000) {
    div = 10000;
    g_DrawKit.TextOutF(nullptr, dc, 1, h + 23, text, "百万股");
  } else {
    g_DrawKit.TextOutF(nullptr, dc, 5, h + 23, text, "万股");
  }
  const COLORREF up = SchemeColor(3), down = SchemeColor(6);
  // Table rows run day, short, long, the reverse of the order in the row's values.
  const int rowY[3] = {h + 42, h + 61, h + 80}, first[3] = {9, 5, 1};
  for (int row = 0; row < 3; ++row)
    for (int k = 0; k < 4; ++k) {
      // Even columns are buys and odd ones sells. The darker 0.6 marks active trades and 0.9 the
      // main force, the same shades as on the dials.
      const COLORREF base = (k % 2 == 0) ? up : down;
      const COLORREF cl = Scale(base, k < 2 ? 0.6 : 0.9);
      g_DrawKit.TextOutF(nullptr, dc, 42 + k * c4, rowY[row], cl, "%.2f", r.v[first[row] + k] / div);
    }
  // The dials: the day's large, the short and the long period's small.
  int cx[3], cy[3], R, rr;
  // A tall area puts the day's dial above the two small ones, a wide area puts it to their left.
  // With Wp = 200 and h = 300, R is 85, the large centre is (100, 106) and the small ones, of
  // radius 42, sit at (50, 256) and (150, 256).
  if (h >= Wp) {
    R = std::max(0, std::min(Wp / 2, (h - 38) / 3) - 2);
    cx[0] = Wp / 2;
    cy[0] = (h - 38) / 3 + 19;
    cx[1] = Wp / 4;
    cx[2] = 3 * Wp / 4;
    cy[1] = cy[2] = 5 * (h - 38) / 6 + 38;
    rr = R / 2;
  } else {
    R = std::max(0, std::min(Wp / 3, (h - 19) / 2) - 2);
    cx[0] = Wp / 3;
    cy[0] = (h - 19) / 2 + 19;
    const int q = h / 2 - 19;
    cx[1] = cx[2] = 5 * Wp / 6;
    cy[1] = q / 2 + 19;
    cy[2] = 3 * q / 2 + 38;
    rr = std::max(0, std::min(Wp / 6, q / 2) - 1);
  }
  const int radius[3] = {R, rr, rr};
  g_DrawKit.TextOutF(nullptr, dc, cx[0] - 10, cy[0] + R + 4, text, "当日");
  g_DrawKit.TextOutF(nullptr, dc, cx[1] - 18, cy[1] + rr + 4, text, "%d日", shortPeriod);
  g_DrawKit.TextOutF(nullptr, dc, cx[2] - 18, cy[2] + rr + 4, text, "%d日", longPeriod);
  // Active pairs on the outer ring, main-force pairs on the inner disc.
  const int outer[3] = {9, 5, 1}, inner[3] = {11, 7, 3};
  CPen grey(PS_SOLID, 1, RGB(128, 128, 128));
  CPen* oldPen = dc->SelectObject(&grey);
  auto sector = [&](int x, int y, int rad, double p, bool buySide, COLORREF colour) {
    if (rad <= 0) return;
    CBrush brush(colour);
    CBrush* old = dc->SelectObject(&brush);
    // At a share of 0 or 1 both end points fall together, and Pie would then draw a full disc for
    // either side. So the winning side draws an ellipse and the other nothing.
    if (p >= 1.0 || p <= 0.0) {
      if ((p >= 1.0) == buySide) dc->Ellipse(x - rad, y - rad, x + rad, y + rad);
    } else {
      // The buy sector is centred on the top of the dial and spans p of the circle. A share of 0.5
      // gives angle 0 and the upper half; 0.25 gives about 45 degrees and the top quarter.
      // Swapping the end points draws the remainder for the sells.
      const double theta = 1.570795 - p * 3.14159;
      const int dx = (int)std::trunc(rad * std::cos(theta)), dy = (int)std::trunc(rad * std::sin(theta));
      const POINT a{x + dx, y - dy}, b{x - dx, y - dy};   // the buy sector runs from a to b counter-clockwise
      if (buySide) dc->Pie(x - rad, y - rad, x + rad, y + rad, a.x, a.y, b.x, b.y);
      else dc->Pie(x - rad, y - rad, x + rad, y + rad, b.x, b.y, a.x, a.y);
    }
    dc->SelectObject(old);
  };
  double pOuter[3], pInner[3];
  for (int i = 0; i < 3; ++i) {
    pOuter[i] = ZlgjtBuyShare(r.v[outer[i]], r.v[outer[i] + 1]);
    pInner[i] = ZlgjtBuyShare(r.v[inner[i]], r.v[inner[i] + 1]);
  }
  // Outer sectors come first, because the inner discs of half the radius are painted over their
  // middle.
  for (int i = 0; i < 3; ++i) sector(cx[i], cy[i], radius[i], pOuter[i], true, Scale(up, 0.6));
  for (int i = 0; i < 3; ++i) sector(cx[i], cy[i], radius[i], pOuter[i], false, Scale(down, 0.6));
  for (int i = 0; i < 3; ++i) sector(cx[i], cy[i], radius[i] / 2, pInner[i], true, Scale(up, 0.9));
  for (int i = 0; i < 3; ++i) sector(cx[i], cy[i], radius[i] / 2, pInner[i], false, Scale(down, 0.9));
  for (int i = 0; i < 3; ++i) {
    for (int rad : {radius[i], radius[i] / 2}) {
      if (rad <= 0) continue;
      // The outline: a ring of short segments in the grey pen.
      constexpr int kSteps = 72;
      for (int s = 0; s < kSteps; ++s) {
        const double a0 = 6.28318 * s / kSteps, a1 = 6.28318 * (s + 1) / kSteps;
        DrawLine(dc, cx[i] + (int)std::lround(rad * std::cos(a0)), cy[i] - (int)std::lround(rad * std::sin(a0)),
                 cx[i] + (int)std::lround(rad * std::cos(a1)), cy[i] - (int)std::lround(rad * std::sin(a1)));
      }
    }
  }
  // The grey pen is a local object and must be out of the DC before it is destroyed.
  dc->SelectObject(oldPen);
}
