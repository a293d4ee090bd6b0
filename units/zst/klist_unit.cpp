// The daily-bar report.
#include "units/zst/klist_unit.h"

#include <algorithm>
#include <string>

#include "common/draw_kit.h"
#include "common/format.h"
#include "common/globals.h"
#include "common/state/look_settings.h"
#include "common/state/shell_state.h"
#include "data/stock_table.h"
#include "net/hq_protocol.h"
#include "net/series_requests.h"
#include "net/wire/hq_frame.h"
#include "pages/page_services.h"
#include "platform/core/gbk.h"
#include "platform/gui/dc.h"
#include "platform/gui/window.h"
#include "units/zst/table_keys.h"

namespace {
COLORREF C(int n) { return SchemeColor(n); }
constexpr int kRowHeight = 21;
// The column widths are computed from literal 1400 and 700 in DrawRow and DrawAll, so changing
// this constant alone would not resize the columns.
constexpr int kBlock = 700;
constexpr int kDayPeriod = 4;
}  // namespace

CKlistUnit::CKlistUnit(const unit_create_info* info) : CTableUnit(info) {}
CUnit* CreateKlistUnit(const unit_create_info* info) { return new CKlistUnit(info); }

int CKlistUnit::PageSize() { return std::clamp(BarsPerRequest(), 1, 560); }

// The table is emptied first, so a load that yields nothing leaves no bars of the previous
// security. parse wins over request: it takes the bars from the answer when online and from the
// bar file otherwise. A request while offline leaves the table empty.
void CKlistUnit::Load(int parse, int request) {
  std::fill(bars.begin(), bars.end(), bar_record{});
  int n = 0;
  rows = first = 0;
  security_record* s = Current();
  if (s && g_StockTable) {
    if (parse) {
      // The answer may count more bars than the table holds: it takes 1,024.
      n = g_Online && g_HqProtocol ? g_HqProtocol->ParseBars(s, bars.data(), kDayPeriod, 0, kKlistMaxBars)
                                   : g_StockTable->ReadBarFile(s, bars.data(), PageSize(), kDayPeriod, 1);
    } else if (request && g_Online && g_HqProtocol) {
      if (owner) owner->SendMessage(UM_SET_REQUEST_ID, 0, 0);
      g_ReqTag = (unsigned short)MakeUnitTag(unitIndex, 0);
      n = g_HqProtocol->ReqBars(s, 0, PageSize(), kDayPeriod, 1, bars.data());
      // Zero counts as a request sent, with the bars to follow in an answer; a nonzero result
      // becomes the row count at once.
      if (n == 0) ++requestsSent;
    }
  }
  rowCount = std::min(n, kKlistMaxBars);
  // The view starts at the newest bars, and -1 marks an empty table. first is worked out from last
  // when painting.
  last = rowCount - 1;
}

LRESULT CKlistUnit::ProcessMsg(UINT message, WPARAM wParam, LPARAM lParam) {
  // Handled before the stockNo test, since a unit without a security must still be able to receive
  // one.
  if (message == UM_UNIT_SET_STOCK) return SetStock(wParam, lParam);
  if (stockNo == -1) {
    if (message == WM_PAINT) {
      Paint();
      return 1;
    }
    return CUnit::ProcessMsg(message, wParam, lParam);
  }
  switch (message) {
    case WM_PAINT:
      // The request comes before the painting and empties the table, so this paint shows no rows
      // unless bars were returned at once.
      if (wParam == 1) ProcessMsg(UM_UNIT_REQUEST, (WPARAM)lParam, 0);
      Paint();
      return 1;
    case WM_KEYDOWN: {
      LRESULT r = 0;
      bool moved = false;
      // Paging relies on rows and first from the latest paint, because Load resets both to 0. The
      // key handler can change last, and the next paint derives first from it.
      if (!TablePagingKey(wParam, false, rowCount, rows, first, &last, owner, &r, &moved))
        return CUnit::ProcessMsg(message, wParam, lParam);
      if (moved) Paint();
      return r;
    }
    case UM_HQ_ANSWER:
      // Other values of wParam leave the bars as they are and just repaint.
      if (wParam == 0) Load(1, 0);
      Paint();
      return 1;
    case UM_UNIT_REQUEST: Load(0, 1); return 1;
    default: return CUnit::ProcessMsg(message, wParam, lParam);
  }
}

void CKlistUnit::Paint() {
  PaintInMemory([this](CDC* mem) { DrawAll(mem); });
}

void CKlistUnit::DrawRow(CDC* dc, const security_record* s, int i, int X, int y) {
  const bar_record& b = bars[(size_t)i];
  const int U = ColumnUnits(), dateW = 1400 / U, colW = 700 / U;
  // Each cell has a margin of 4 pixels on both sides, hence the 8 here and the 4 in cell().
  const int cellW = colW - 8;
  auto cell = [&](int k) { return X + dateW + 4 + k * colW; };
  drawnRows.push_back({i, X, y});
  g_DrawKit.TextOutF(nullptr, dc, X + 6, y, C(9), "%s", FormatDateWeekday(b.date).c_str());
  // The first bar of the table colours its prices against its own open.
  const float ref = i > 0 ? bars[(size_t)i - 1].close : b.open;
  const float prices[4] = {b.open, b.high, b.low, b.close};
  for (int k = 0; k < 4; ++k) g_DrawKit.DrawPrice(nullptr, dc, cell(k), y, prices[k], ref, decimals, cellW, 0);
  // Change, percent and swing need the previous close, so the oldest bar leaves them blank. With a
  // previous close of 10.00, close 10.50, high 10.60 and low 10.10, they are 0.50, 5.00 and 5.00.
  if (i > 0) {
    const float base = bars[(size_t)i - 1].close;
    if (base > 0.0001f) {
      g_DrawKit.DrawPrice(nullptr, dc, cell(4), y, b.close - base, 0.f, decimals, cellW, 0);
      g_DrawKit.DrawPrice(nullptr, dc, cell(5), y, (b.close - base) * 100.f / base, 0.f, 2, cellW, 0);
      g_DrawKit.DrawPrice(nullptr, dc, cell(6), y, (b.high - b.low) * 100.f / base, 0.f, 2, cellW, 0);
    }
  }
  // Units that are zero or negative fall back to 1, which keeps the divisions below valid.
  const float volUnit = s->volume_unit > 0 ? s->volume_unit : 1.f;
  const float amountUnit = s->amount_factor > 0 ? s->amount_factor : 1.f;
  g_DrawKit.TextOutRightF(nullptr, dc, cell(7), y, g_ColorsExt[9], cellW, "%s",
                          FormatAmountShort((float)b.volume / volUnit).c_str());
  g_DrawKit.TextOutRightF(nullptr, dc, cell(8), y, C(9), cellW, "%s", FormatAmountShort(b.amount / amountUnit).c_str());
  if (!isIndex && s->float_shares > 1.f) {
    const double v = classGroup1_12 ? (double)b.volume * volUnit : (double)b.volume;
    // Dividing by float_shares times 100 gives a percentage when float_shares is in ten thousands:
    // 1000000 shares traded against 5000 give 2.00.
    g_DrawKit.TextOutRightF(nullptr, dc, cell(9), y, C(9), cellW, "%6.2f", v / ((double)s->float_shares * 100.0));
  }
  DrawLine(dc, 0, y + 20, X + kBlock, y + 20);
}

void CKlistUnit::DrawAll(CDC* dc) {
  const int w = RectWidth(rect), h = RectHeight(rect);
  drawnRows.clear();
  g_DrawKit.FillBar(dc, 0, 0, w, h, 6);
  security_record* s = Current();
  // Leaving here is fine for the device context because no font or pen has been selected yet.
  if (!s) return;
  dc->SetBkMode(TRANSPARENT);
  CFont* oldFont = g_DrawKit.SelectFont(dc, 3);
  CPen* oldPen = g_DrawKit.SelectPen(dc, 0);
  DrawLine(dc, 0, 0, 0, h);   // no right border: the report runs to the page's edge
  DrawLine(dc, 0, h - 1, w, h - 1);
  if (h >= 20) {
    const std::string name = GbkToUtf8(FieldText(s->name, sizeof s->name));
    SIZE title{};
    g_DrawKit.TextOutF(&title, dc, 16, 2, C(7), "%6s %8s   日线报表", s->code, name.c_str());
    g_DrawKit.TextOutF(nullptr, dc, title.cx + 42, 2, g_ColorsExt[7], "Up/PageUp:上翻 Down/PageDown:下翻");
    const int U = ColumnUnits(), dateW = 1400 / U, colW = 700 / U;
    // A width of 1404 holds two blocks and 1403 just one; a narrower window still gets one.
    const int n = std::max(1, (w - 4) / kBlock);
    DrawLine(dc, 0, 25, kBlock * n + 1, 25);
    // These strings are passed as formats, so %% prints a single percent sign. Heads 0 to U - 2
    // are read, which means ColumnUnits must not exceed 12.
    static const char* const kHeads[11] = {"时间", "开盘", "最高", "最低", "收盘", "涨跌", "涨幅(%%)", "振幅(%%)",
                                           "成交量", "成交额", "换手(%%)"};
    CBrush back(ColorLighten(50, g_Colors[0]));
    for (int i = 0; i < n; ++i) {
      const int X = kBlock * i;
      RECT dateCol{X, 26, X + dateW, h};
      dc->FillRect(&dateCol, &back);
      DrawLine(dc, X + dateW, 25, X + dateW, h);
      // The date column takes two units, leaving U - 2 value columns with U - 3 dividers between
      // them.
      for (int k = 1; k <= U - 3; ++k) DrawLine(dc, X + dateW - 2 + colW * k, 25, X + dateW - 2 + colW * k, h);
      DrawLine(dc, X + kBlock, 27, X + kBlock, h);
      for (int k = 0, x = X + 4; k < U - 1; ++k) {
        g_DrawKit.TextOutF(nullptr, dc, x, 27, C(9), kHeads[k]);
        x += k == 0 ? dateW : colW;
      }
    }
    DrawLine(dc, 0, 47, kBlock * n + 1, 47);
    if (rowCount > 0) {
      // Rows start at 51, so a height of 471 holds 420 / 21 = 20 per block. The lower bound of 1
      // prevents a division by zero in the loop below.
      const int perBlock = std::max(1, (h - 51) / kRowHeight);
      rows = perBlock * n;
      last = std::clamp(last, 0, rowCount - 1);
      // With 100 bars, last 99 and 40 rows, drawing starts at bar 60.
      first = std::max(last - rows + 1, 0);
      // Rows fill a block downwards before moving right: at 20 per block, k = 25 lands in the
      // second block at x 700, y 51 + 5 * 21 = 156.
      for (int i = first, k = 0; i <= last; ++i, ++k)
        DrawRow(dc, s, i, k / perBlock * kBlock, 51 + k % perBlock * kRowHeight);
    }
  }
  g_DrawKit.RestorePen(dc, oldPen);
  g_DrawKit.RestoreFont(dc, oldFont);
}
