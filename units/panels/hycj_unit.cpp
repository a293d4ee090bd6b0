// The industry turnover ranking panel.
#include "units/panels/hycj_unit.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "common/code_rules.h"
#include "common/draw_kit.h"
#include "common/format.h"
#include "common/state/look_settings.h"
#include "common/state/shell_state.h"
#include "common/view_switch.h"
#include "data/stock_table.h"
#include "net/hq_messages.h"
#include "net/hq_protocol.h"
#include "net/wire/hq_frame.h"
#include "pages/page_services.h"
#include "platform/core/gbk.h"
#include "platform/gui/dc.h"
#include "platform/gui/window.h"

// Requests the industry ranking, keeps the answer in one shared record and draws it as two lists,
// the industries above and the leading securities of the selected one below. A timer or unit
// request reaches Refresh, which sends; the answer message reaches it again to parse into
// g_IndustryRanking, and Paint follows. Drawing also records each visible row's rectangle, and the
// mouse handlers test clicks against those, so a click refers to the last painted layout. Because
// the record is global, every unit of this class shows the same data, while selection and display
// mode belong to the unit.
industry_ranking_record g_IndustryRanking;

namespace {
constexpr int kRow = 17;
// An empty rectangle never hits, so rows cleared in Draw and not drawn again cannot be clicked.
// Right and bottom edges are exclusive.
bool In(const RECT& r, int x, int y) { return r.right > r.left && x >= r.left && x < r.right && y >= r.top && y < r.bottom; }
// The record's text fields may fill their whole width without a terminator, so the length is
// bounded by n.
std::string Field(const char* p, size_t n) { return std::string(p, strnlen(p, n)); }
}  // namespace

std::string IndustryName(const char* code) {
  static const char* const kTable[][2] = {
      {"A", "农,林,牧,渔业"},     {"B", "采掘业"},          {"C0", "食品,饮料"},      {"C1", "纺织,服装,皮毛"},
      {"C2", "木材,家具"},        {"C3", "造纸,印刷"},      {"C4", "石油,化学,塑胶"}, {"C5", "电子"},
      {"C6", "金属,非金属"},      {"C7", "机械,设备,仪表"}, {"C8", "医药,生物制品"},  {"C9", "其他类"},
      {"D", "电力煤气及水供应"},  {"E", "建筑业"},          {"F", "交通运输,仓储业"}, {"G", "信息技术业"},
      {"H", "批发和零售贸易"},    {"I", "金融,保险业"},     {"J", "房地产业"},        {"K", "社会服务业"},
      {"L", "传播与文化产业"},    {"M", "综合类"}};
  // Reads at most the 8 bytes of the record's code field; a null code becomes an empty string,
  // which matches no entry.
  const std::string c = code ? Field(code, 8) : std::string();
  for (const auto& e : kTable)
    if (strcasecmp(c.c_str(), e[0]) == 0) return e[1];
  return GbkToUtf8(c);
}

CHycjUnit::CHycjUnit(const unit_create_info* info) : CUnit(info) {}
CUnit* CreateHycjUnit(const unit_create_info* info) { return new CHycjUnit(info); }

void CHycjUnit::Refresh(int fromAnswer, int send) {
  if (!g_Online || !IsLevel2Enabled() || !g_HqProtocol) return;
  if (fromAnswer) {
    // The sizes match the packed record: 10 industries of 8 + 4 bytes make 120, and 10 groups of 5
    // members of 6 + 4 bytes make 500. A changed field there needs these changed too.
    unsigned char industries[120], members[500];
    float first = 0;
    g_HqProtocol->ParseIndustryRanking(&first, industries, members);
    g_IndustryRanking.first = first;
    std::memcpy(g_IndustryRanking.industries, industries, sizeof industries);
    std::memcpy(g_IndustryRanking.members, members, sizeof members);
    return;
  }
  if (!send) return;
  if (owner) owner->SendMessage(UM_SET_REQUEST_ID, 0, 0);
  g_ReqTag = (unsigned short)MakeUnitTag(unitIndex, 0);
  // Counts only the requests the protocol object reports as sent.
  if (g_HqProtocol->ReqIndustryRanking(marketNo)) ++requestsSent;
}

void CHycjUnit::Paint() {
  PaintInMemory([this](CDC* mem) { Draw(mem); });
}

LRESULT CHycjUnit::ProcessMsg(UINT message, WPARAM wParam, LPARAM lParam) {
  if (stockNo == -1) {
    // With no security set the unit paints a bare background and leaves the rest to the base
    // class, so it sends no request of its own.
    if (message == WM_PAINT) {
      PaintInMemory([this](CDC* mem) { g_DrawKit.FillBar(mem, 0, 0, RectWidth(rect), RectHeight(rect), 6); });
      return 1;
    }
    return CUnit::ProcessMsg(message, wParam, lParam);
  }
  // The short casts keep negative coordinates negative; subtracting the unit's origin gives the
  // space in which Draw stores the row rectangles.
  const int x = (short)LOWORD((std::uintptr_t)lParam) - rect.left, y = (short)HIWORD((std::uintptr_t)lParam) - rect.top;
  switch (message) {
    case WM_PAINT:
      // A paint with wParam 1 requests first and hands lParam on as the request's wParam, where 0
      // means send and anything else sends nothing.
      if (wParam == 1) ProcessMsg(UM_UNIT_REQUEST, (WPARAM)lParam, 0);
      Paint();
      return 1;
    case WM_TIMER:
      if (wParam == kTimerId) ProcessMsg(UM_UNIT_REQUEST, 0, 0);
      return 1;
    case WM_LBUTTONDOWN:
      for (int i = 0; i < 10; ++i)
        if (In(industryRows[i], x, y)) {
          selected = i;
          Paint();
          return 1;
        }
      for (int i = 0; i < 5; ++i)
        if (In(securityRows[i], x, y)) {
          // The row's security: the i-th found member of the selected industry.
          int found = 0;
          // Counts only members found in the stock table, as DrawSecurities does, so row and
          // security agree. If the second member is unknown, row 1 opens the third.
          for (const auto& m : g_IndustryRanking.members[selected]) {
            const std::string code = Field(m.code, 6);
            security_record* s = g_StockTable && !code.empty() ? g_StockTable->FindStock(code.c_str(), marketNo) : nullptr;
            if (!s) continue;
            if (found++ == i) {
              OpenSecurity(s->code, s->market, 0);
              break;
            }
          }
          return 1;
        }
      return 1;
    case WM_LBUTTONDBLCLK: {
      for (const RECT& r : industryRows)
        if (In(r, x, y)) return 1;
      for (const RECT& r : securityRows)
        if (In(r, x, y)) return 1;
      // Double clicks on a row were taken above, so this toggles between the split view and one
      // full list. At height 300, y below 196 enlarges the industries, otherwise the securities.
      displayMode = displayMode != 0 ? 0 : (y < RectHeight(rect) - 104 ? 1 : 2);
      Paint();
      return 1;
    }
    case UM_HQ_ANSWER:
      if (wParam == 0) {
        hasAnswer = 1;
        Refresh(1, 1);
      }
      Paint();
      return 1;
    case UM_UNIT_REQUEST:
      hasAnswer = 0;
      Refresh(0, wParam == 0 ? 1 : 0);
      return 1;
    default: return CUnit::ProcessMsg(message, wParam, lParam);
  }
}

void CHycjUnit::Draw(CDC* dc) {
  const int w = RectWidth(rect), h = RectHeight(rect);
  g_DrawKit.FillBar(dc, 0, 0, w, h, 6);
  dc->SetBkMode(TRANSPARENT);
  CFont* oldFont = g_DrawKit.SelectFont(dc, 4);
  CPen* oldPen = g_DrawKit.SelectPen(dc, 0);
  DrawLine(dc, 0, 0, 0, h);
  if (g_PanelsLeft && !inLayout) DrawLine(dc, w - 1, 0, w - 1, h);
  DrawLine(dc, 0, h - 1, w, h - 1);
  // Cleared before anything is drawn, so a list that is hidden or cut short leaves no clickable
  // rows from the previous paint.
  for (RECT& r : industryRows) r = RECT{};
  for (RECT& r : securityRows) r = RECT{};
  const security_record* s = g_StockTable ? g_StockTable->GetStockByIndex(stockNo) : nullptr;
  if (h >= 20 && s && !IsIndexSecurity(s) && s->market <= 1) {
    if (displayMode == 1) DrawIndustries(dc, 2, h);
    else if (displayMode == 2) DrawSecurities(dc, 2, h);
    else {
      // 189 is just enough for the title and ten industry rows: (189 - 18) / 17 gives 10. A lower
      // unit gives its whole height to the industries.
      const int band = std::min(h, 189);
      DrawIndustries(dc, 2, band);
      DrawLine(dc, 0, band, w, band);
      DrawSecurities(dc, band + 2, h - band - 2);
    }
  }
  g_DrawKit.RestorePen(dc, oldPen);
  g_DrawKit.RestoreFont(dc, oldFont);
}

void CHycjUnit::DrawIndustries(CDC* dc, int top, int height) {
  if (height < 2 * kRow) return;
  const int w = RectWidth(rect);
  // The right third holds the amounts: at width 200 the column starts at 132 and is 64 wide,
  // ending 4 pixels before the edge.
  const int vx = (w - 6) * 2 / 3 + 3, vw = (w - 6) / 3;
  g_DrawKit.TextOutF(nullptr, dc, 3, top, SchemeColor(9), "行业成交额排名");
  g_DrawKit.TextOutRightF(nullptr, dc, vx, top, SchemeColor(9), vw, "成交额");
  g_DrawKit.DrawDottedLine(dc, 0, top + kRow - 1, w, top + kRow - 1, SchemeColor(1), 2);
  const int rows = std::min(10, (height - kRow - 1) / kRow);
  for (int i = 0; i < rows; ++i) {
    const auto& e = g_IndustryRanking.industries[i];
    const int y = top + kRow + 1 + i * kRow;
    if (!e.code[0]) continue;
    SIZE ext{};
    g_DrawKit.TextOutF(&ext, dc, 3, y, i == selected ? SchemeColor(3) : SchemeColor(7), "%s",
                       IndustryName(e.code).c_str());
    // The clickable area is as wide as the measured name, not the whole row.
    industryRows[i] = RECT{3, y, 3 + ext.cx, y + kRow - 2};
    g_DrawKit.TextOutRightF(nullptr, dc, vx, y, SchemeColor(9), vw, "%s", FormatAmountFloat(e.turnover).c_str());
  }
}

void CHycjUnit::DrawSecurities(CDC* dc, int top, int height) {
  if (height < 2 * kRow || !g_StockTable) return;
  const int w = RectWidth(rect);
  const int vx = (w - 6) * 2 / 3 + 3, vw = (w - 6) / 3;
  const int rows = std::min(5, height / kRow);
  int row = 0;
  for (const auto& m : g_IndustryRanking.members[std::clamp(selected, 0, 9)]) {
    if (row >= rows) break;
    const std::string code = Field(m.code, 6);
    security_record* s = code.empty() ? nullptr : g_StockTable->FindStock(code.c_str(), marketNo);
    if (!s) continue;
    const int y = top + row * kRow;
    SIZE ext{};
    g_DrawKit.TextOutFitF(&ext, dc, 3, y, g_ColorsExt[8], "%s", GbkToUtf8(Field(s->name, sizeof s->name)).c_str());
    securityRows[row] = RECT{3, y, 3 + ext.cx, y + kRow - 2};
    g_DrawKit.TextOutRightF(nullptr, dc, vx, y, SchemeColor(9), vw, "%s", FormatAmountFloat(m.turnover).c_str());
    ++row;
  }
}
