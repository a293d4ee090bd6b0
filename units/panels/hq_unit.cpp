// The quote panel: messages, requests, the mouse and the menus.
#include "units/panels/hq_unit.h"

#include <cstdio>
#include <cstring>

#include "common/app_msgbox.h"
#include "common/code_rules.h"
#include "common/view_switch.h"
#include "controls/tip_ctrl.h"
#include "controls/tool_tip_helper.h"
#include "data/stock_table.h"
#include "net/hq_messages.h"
#include "net/hq_protocol.h"
#include "net/wire/hq_frame.h"
#include "platform/core/gbk.h"
#include "platform/core/menu.h"
#include "platform/gui/cursor.h"
#include "platform/gui/dc.h"
#include "platform/gui/window.h"
#include "pages/page_services.h"
#include "res/menus.h"
#include "common/state/main_window.h"
#include "common/state/shell_state.h"
#include "units/panels/panel_settings.h"

namespace {

// Runs the quote panel's message side: it remembers which security is shown, sends requests, reads
// answers, and turns mouse input into tooltips, menus and commands for the main window. ProcessMsg
// is the entry point, and most data messages end in the same chain: Current() finds the record in
// g_StockTable, LoadQuote copies its quote, ComputeValues derives the figures, and Paint draws
// them. Drawing stores the rectangles of the prices and icons it put on the panel. The mouse
// methods test the pointer against those rectangles, so what can be clicked depends on the last
// paint.
bool In(const RECT& r, POINT p) { return !IsRectEmpty(&r) && PtInRect(&r, p); }

bool IsWarrantClass(int c) { return c == 1 || c == 12; }
// DrawClassRows tests these same numbers as literals, and the warrant pair too, so a change to
// either list has to be made there as well.
bool IsBondClass(int c) { return c == 2 || c == 3 || c == 13 || c == 14; }

}  // namespace

CHqUnit::CHqUnit(const unit_create_info* info, int v) : CUnit(info), variant(v) {
  m_tip = std::make_unique<CTipCtrl>();
  // Without an owner the tooltip object exists but has no window, which is why later uses test
  // IsCreated() and not just the pointer.
  if (owner) m_tip->Create(owner, 1);
}

CHqUnit::~CHqUnit() {
  if (m_tip && m_tip->IsCreated() && owner) m_tip->RemoveTool(owner);
}

CUnit* CreateHqUnit(const unit_create_info* info) { return new CHqUnit(info, 0); }
CUnit* CreateLowHqUnit(const unit_create_info* info) { return new CHqUnit(info, 1); }

void CHqUnit::OnSetStockKeep(WPARAM wParam) {
  // The base class goes first because the lines below read stockNo and security as it leaves them.
  CUnit::ProcessMsg(UM_UNIT_SET_STOCK, wParam, 0);
  std::memset(m_code, 0, sizeof m_code);
  m_market = -1;
  m_isDs = 0;
  if (stockNo != -1 && security) {
    // At most 8 of the 9 bytes are copied over the zeroed buffer, so m_code stays terminated even
    // when the source code fills its field.
    std::memcpy(m_code, security->code, sizeof m_code - 1);
    m_market = security->market;
    // Numbers from 10000 up belong to the extended markets. Current() takes the offset off again,
    // so 10003 becomes entry 3.
    m_isDs = stockNo >= 10000 ? 1 : 0;
    m_sec = *security;
  }
  // The record is looked up again by number, market and code when needed.
  security = nullptr;
}

// Tries the remembered number first and falls back to a search by code. The fallback also rewrites
// stockNo, so a call can change the unit's state. Callers must handle null, and they should use
// the pointer at once and not keep it.
security_record* CHqUnit::Current() {
  if (stockNo == -1 || m_market < 0 || !g_StockTable) return nullptr;
  security_record* s = m_isDs ? g_StockTable->GetDsStock(stockNo - 10000) : g_StockTable->GetStockByIndex(stockNo);
  // After a reload the same number may hold another security, so the number counts only if market
  // and code still match.
  if (s && s->market == m_market && std::strncmp(s->code, m_code, sizeof m_code) == 0) return s;
  // The table was reloaded under the unit: find the security by its code again.
  s = m_isDs ? g_StockTable->FindDsStock(m_market, m_code) : g_StockTable->FindStock(m_code, m_market);
  if (!s || s->market != m_market || std::strncmp(s->code, m_code, sizeof m_code) != 0) return nullptr;
  const int n = g_StockTable->StockNumberOf(s);
  if (n < 0) return nullptr;
  stockNo = (std::int16_t)n;
  return s;
}

void CHqUnit::LoadQuote() {
  security_record* s = Current();
  if (!s) return;
  m_sec = *s;
  if (m_isDs) g_StockTable->GetDsQuote(s, &quote, &dsQuote);
  else g_StockTable->GetQuote(s, &quote, &auxQuote, &dsQuote);
}

void CHqUnit::ParseDsAnswer() {
  // The reader stores the extended quote into the table; the panel copies it back.
  if (g_HqProtocol) g_HqProtocol->ParseDsQuote(&quote, &dsQuote);
  LoadQuote();
}

// Serves both directions. With fromAnswer set it parses the answer that has arrived; otherwise it
// may send a request, provided the program is online, send is nonzero and none of the three isSz
// flags is set. In both cases the figures are computed from the quote already held, so the panel
// has something to show before an answer comes.
void CHqUnit::RequestQuote(int fromAnswer, int send) {
  security_record* s = Current();
  if (!s) return;
  LoadQuote();
  if (isIndex && !m_isDs) {
    const int choice = IndexMarketChoice(m_sec);
    // Has to run before ComputeValues below, which hands marketStats.tradableCapital on to the
    // index calculation.
    MarketTotals(g_StockTable, choice, &marketStats);
  }
  if (fromAnswer) {
    if (m_isDs) ParseDsAnswer();
    else if (g_HqProtocol) g_HqProtocol->ParseStockQuote(s, &quote, &auxQuote);
  } else if (g_Online && !isSz393 && !isSz397 && !isSz394 && send) {
    if (m_isDs) {
      // The single extended quote (9210), answered under sub-request 2.
      if (g_HqProtocol) {
        if (owner) owner->SendMessage(UM_SET_REQUEST_ID, 0, 0);
        // The tag is set just before the request goes out. Its second part comes back as wParam of
        // UM_HQ_ANSWER: 2 leads to ParseDsAnswer and 0, used for home securities below, to
        // RequestQuote(1, 1).
        g_ReqTag = (unsigned short)MakeUnitTag(unitIndex, 2);
        if (g_HqProtocol->ReqDsQuote(s)) ++requestsSent;
      }
    } else if (g_HqProtocol) {
      if (owner) owner->SendMessage(UM_SET_REQUEST_ID, 0, 0);
      g_ReqTag = (unsigned short)MakeUnitTag(unitIndex, 0);
      if (g_HqProtocol->ReqStockQuote(s)) ++requestsSent;
    }
  }
  ComputeValues();
  hasRating = g_HqRatingFeature && !isIndex ? (I_HasJGData(m_code, m_market, 0) ? 1 : 0) : 0;
  relatedCount = g_StockTable->GetRelatedStocks(s, related, 100);
  if (relatedCount < 0) relatedCount = 0;
  // NextRelated uses relatedCount as its loop bound over related, so it must not pass the array's
  // 100 entries.
  if (relatedCount > 100) relatedCount = 100;
}

// Fills either indexValues or values and resets both first, so figures from the earlier kind of
// security don't linger. If the record can't be found, the old figures stay as they are.
void CHqUnit::ComputeValues() {
  security_record* s = Current();
  if (!s) return;
  m_sec = *s;
  hq_value_inputs in;
  in.security = m_sec;
  in.quote = quote;
  in.aux = auxQuote;
  in.isIndex = isIndex;
  in.hasLevel2 = hasLevel2;
  in.inReplay = replayOn;
  trading_sessions ses{};
  GetSecuritySessions(s, &ses);
  in.minutes = CurrentTradeMinute(ses);
  in.tradableCapital = marketStats.tradableCapital;
  values = hq_panel_values{};
  indexValues = hq_index_values{};
  if (isIndex) {
    static const char* const kSz[3] = {"399001", "399002", "399003"};
    static const char* const kSh[3] = {"999999", "999998", "999997"};
    for (int i = 0; i < 3; ++i) {
      g_StockTable->GetQuoteByCode(&szIndexQuotes[i], kSz[i], -1);
      g_StockTable->GetQuoteByCode(&shIndexQuotes[i], kSh[i], -1);
      in.sz[i] = szIndexQuotes[i];
      in.sh[i] = shIndexQuotes[i];
    }
    ComputeIndexValues(in, &trend, &indexValues);
    lastSecurity = m_sec;
    hasLastSecurity = 1;
    return;
  }
  if (const char* iopv = m_sec.market == 1 ? FindEtfIopvCode(m_sec.code) : nullptr) {
    quote_record iq{};
    if (g_StockTable->GetQuoteByCode(&iq, iopv, -1)) in.iopvPrevClose = iq.prev_close;
  }
  ComputePanelValues(in, &values);
  // The whole record is compared, so a changed field counts as a change just as another security
  // does. Both snapshots then restart from the current figures, and securityChanged keeps the book
  // from showing differences against the earlier ones.
  if (hasLastSecurity && std::memcmp(&lastSecurity, &m_sec, sizeof m_sec) == 0) {
    securityChanged = 0;
  } else {
    prevValues = prevValues2 = values;
    securityChanged = 1;
  }
  lastSecurity = m_sec;
  hasLastSecurity = 1;
}

POINT CHqUnit::ToUnit(LPARAM lParam) const {
  // The casts to short keep the sign, since a mouse position can be negative. With rect.left at
  // 600, a host x of 650 becomes 50 in the unit.
  POINT p{(short)LOWORD((std::uintptr_t)lParam) - rect.left, (short)HIWORD((std::uintptr_t)lParam) - rect.top};
  return p;
}

int CHqUnit::PriceChoiceAt(POINT p) const {
  for (int i = 0; i < 5; ++i) {
    // Ask level 3 has i = 2 and gives 13; bid level 3 gives 3. The menu adds this number to its
    // command ids.
    if (In(askRects[i], p)) return 11 + i;
    if (In(bidRects[i], p)) return 1 + i;
  }
  if (In(lastPriceRect, p)) return 0;
  return -1;
}

void CHqUnit::InsertTradeItems(CMenu* menu, int choice, int withGridTrade) {
  if (!menu || choice < 0) return;
  // Inserted at position 0 each, so the last inserted stands on top.
  menu->InsertMenu(0, MF_BYPOSITION | MF_STRING, ID_TRADE_ALERT_ORDER, "设置预警委托");
  menu->InsertMenu(0, MF_BYPOSITION | MF_STRING, ID_TRADE_CANCEL_QUERY, "撤单查询\t22");
  // The choice is part of the command id: ask level 3 (13) on this item sends 5301 + 13 = 5314.
  // Choices end at 15, so the ids of one item stay below the next base, for example 5080 + 15 =
  // 5095 against 5101.
  menu->InsertMenu(0, MF_BYPOSITION | MF_STRING, ID_TRADE_SELL + choice, "普通卖出\t223");
  menu->InsertMenu(0, MF_BYPOSITION | MF_STRING, ID_TRADE_BUY + choice, "普通买入\t221");
  if (withGridTrade) menu->InsertMenu(0, MF_BYPOSITION | MF_STRING, ID_TRADE_GRID, "格线交易");
  menu->InsertMenu(0, MF_BYPOSITION | MF_STRING, ID_TRADE_FLASH_SELL + choice, "闪电卖出\t23");
  menu->InsertMenu(0, MF_BYPOSITION | MF_STRING, ID_TRADE_FLASH_BUY + choice, "闪电买入\t21");
}

bool CHqUnit::CapitalAreaApplies() const {
  if (m_isDs || isIndex) return false;
  const int cls = GetSecurityClass(m_market, m_code);
  return !IsWarrantClass(cls) && !IsBondClass(cls);
}

RECT CHqUnit::CapitalArea() const {
  const int w = RectWidth(rect);
  // Must cover the class rows that DrawPanel draws below its lines at y 338 and y 180. If those
  // rows move, this area has to move with them.
  return variant == 0 ? RECT{0, 339, w, 399} : RECT{0, 180, w, 240};
}

std::string CHqUnit::TooltipAt(POINT p) const {
  if (In(relatedIconRect, p)) return "点击查看关联证券品种";
  if (In(contributionIconRect, p)) return "点击查看个股对该指数的贡献度";
  if (In(ratingIconRect, p)) return "点击查看个股的机构评级和诊断";
  if (isIndex && longShortShown && In(longShortRect, p))
    return "大盘多空阵线:\r\n绿线表示当前市场的挂五档卖盘总金额,\r\n绿线前面小条表示市场的挂卖一的总金额.\r\n"
           "红线表示当时市场的挂五档买盘总金额,\r\n红线前面小条表示市场的挂买一的总金额.\r\n提供的信息仅供参考";
  if (!m_isDs && !isIndex && stockNo != -1) {
    const RECT area = CapitalArea();
    if (PtInRect(&area, p)) {
      std::string t = "免责条款:\r\n本程序力求但不保证数据的完全准确,\r\n所提供的信息仅供参考";
      // Uses the same condition as OnLeftDown, so the hint to click appears only where a click
      // opens the data.
      if (CapitalAreaApplies() && !inLayout) t += "\r\n点击查看详细内容";
      return t;
    }
  }
  return {};
}

void CHqUnit::OnHover(POINT p, LPARAM hostPoint) {
  // g_MarkTips gets the point in host coordinates, not the converted one.
  if (g_MarkTips && owner)
    g_MarkTips->OnMouseMove(POINT{(short)LOWORD((std::uintptr_t)hostPoint), (short)HIWORD((std::uintptr_t)hostPoint)}, owner);
  if (In(topViewRect, p) || PriceChoiceAt(p) >= 0) {
    handCursor = 1;
    SetCursor(LoadCursor(IDC_HAND));
    return;
  }
  handCursor = 0;
  SetCursor(LoadCursor(IDC_ARROW));
  const std::string tip = TooltipAt(p);
  // shownTip keeps its text when the pointer leaves, so going back to the area registered last
  // does not register the tooltip again.
  if (tip.empty() || tip == shownTip) return;
  shownTip = tip;
  if (!owner || !m_tip || !m_tip->IsCreated()) return;
  RECT area{};
  if (In(relatedIconRect, p)) area = relatedIconRect;
  else if (In(contributionIconRect, p)) area = contributionIconRect;
  else if (In(ratingIconRect, p)) area = ratingIconRect;
  else if (In(longShortRect, p)) area = longShortRect;
  else area = CapitalArea();
  // The rectangles are in unit coordinates while the tooltip belongs to the owner window, so this
  // reverses ToUnit.
  OffsetRect(&area, rect.left, rect.top);
  m_tip->AddToolAndActivate(owner, tip.c_str(), &area, 206);
}

void CHqUnit::TrackTradeMenu(POINT p, int choice) {
  CMenu menu;
  if (!menu.CreatePopupMenu()) return;
  InsertTradeItems(&menu, choice, choice == 0 && g_HqHasGridTrade);
  Paint();
  menu.TrackPopupMenu(TPM_LEFTALIGN, p.x + rect.left, p.y + rect.top, GetMainWindowHandle());
}

void CHqUnit::OnLeftDown(POINT p) {
  if (In(topViewRect, p)) {
    if (owner) owner->PostMessage(UM_TOGGLE_TOP_VIEW, 0, 0);
    return;
  }
  if (!g_HqTradeQueryOnly) {
    int choice = PriceChoiceAt(p);
    // With quick order on, a double click on a level places the order, so the first click of the
    // pair must not open a menu. The latest price (choice 0) still opens it.
    if (g_HqQuickOrder && choice > 0) choice = -1;
    if (choice >= 0) {
      TrackTradeMenu(p, choice);
      return;
    }
  }
  if (CapitalAreaApplies() && !inLayout) {
    const RECT area = CapitalArea();
    if (PtInRect(&area, p)) {
      SendMessage(GetMainWindowHandle(), WM_COMMAND, ID_CAPITAL_DATA, 0);
      return;
    }
  }
  if (In(relatedIconRect, p) && relatedCount > 0) {
    // The related-securities dialog belongs to the dialogs' library; the
    // panel steps to the next related security meanwhile.
    NextRelated();
    return;
  }
  if (In(contributionIconRect, p) && indexClass >= 0) {
    PostMessage(GetMainWindowHandle(), UM_SHOW_INDEX_CONTRIBUTION, (WPARAM)indexClass, 0);
    return;
  }
  if (In(ratingIconRect, p) && hasRating) PostMessage(GetMainWindowHandle(), UM_SHOW_RATING_DIALOG, (WPARAM)stockNo, 0);
}

void CHqUnit::OnDoubleClick(POINT p) {
  if (!g_HqQuickOrder) return;
  for (int i = 0; i < 5; ++i) {
    if (In(askRects[i], p)) {
      // 5091 is ID_TRADE_FLASH_BUY + 11, the flash buy at ask level 1, and 5102 below is
      // ID_TRADE_FLASH_SELL + 1, the flash sell at bid level 1. They are the commands the trade
      // menu would send for the same cells.
      PostMessage(GetMainWindowHandle(), WM_COMMAND, 5091 + i, 0);
      return;
    }
    if (In(bidRects[i], p)) {
      PostMessage(GetMainWindowHandle(), WM_COMMAND, 5102 + i, 0);
      return;
    }
  }
}

void CHqUnit::OnRightUp(POINT p) {
  CNewMenu menu;
  if (!menu.LoadMenu(IDR_MENU_SHARED)) return;
  CMenu* sub = menu.GetSubMenu(15);
  if (!sub) return;
  if (!g_HqTradeQueryOnly) {
    const int choice = PriceChoiceAt(p);
    if (choice >= 0) {
      // Goes in first, because the trading items are then inserted above it and the separator ends
      // up beneath them.
      sub->InsertMenu(0, MF_BYPOSITION | MF_SEPARATOR);
      InsertTradeItems(sub, choice, 0);
    }
  }
  Paint();
  sub->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, p.x + rect.left, p.y + rect.top, GetMainWindowHandle());
}

void CHqUnit::NextRelated() {
  if (relatedCount < 2) {
    AppMessageBox(GetMainWindowHandle(), "无关联品种或关联品种没有行情", MB_ICONINFORMATION);
    return;
  }
  int self = -1;
  for (int i = 0; i < relatedCount; ++i)
    if (std::strncmp(related[i].code, m_code, sizeof related[i].code) == 0) {
      self = i;
      break;
    }
  if (self < 0 || !g_StockTable) return;
  // Walks the list as a ring, starting after the current security and stopping before it comes
  // round again. With 4 entries and self = 2 it tries 3, 0 and 1, and opens the first one the
  // table holds.
  for (int k = 1; k < relatedCount; ++k) {
    const relation_record& e = related[(self + k) % relatedCount];
    char code[12] = {};
    std::memcpy(code, e.code, sizeof e.code);
    security_record* found = nullptr;
    // Five-character codes are looked up in extended market 31, then 32, then in 31 with a prefix,
    // so "00700" is also tried as "HK00700".
    if (std::strlen(code) == 5) {
      found = g_StockTable->FindDsStock(31, code);
      if (!found) found = g_StockTable->FindDsStock(32, code);
      if (!found) {
        const std::string hk = std::string("HK") + code;
        found = g_StockTable->FindDsStock(31, hk.c_str());
      }
    } else {
      found = g_StockTable->FindStock(code, e.market);
    }
    if (found) {
      OpenSecurity(found->code, found->market, 0);
      return;
    }
  }
}

LRESULT CHqUnit::ProcessMsg(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == UM_UNIT_SET_STOCK) {
    OnSetStockKeep(wParam);
    return 1;
  }
  // With no security set, just painting is handled here; mouse, answer and replay messages go to
  // the base class.
  if (stockNo == -1) {
    if (message == WM_PAINT) {
      Paint();
      return 1;
    }
    return CUnit::ProcessMsg(message, wParam, lParam);
  }
  switch (message) {
    case WM_PAINT:
      if (g_MarkTips && owner && !inLayout) g_MarkTips->RemoveHotAreas(owner);
      // wParam 1 means refresh before drawing, and lParam is passed on as the request's wParam,
      // where 0 allows sending.
      if (wParam == 1) ProcessMsg(UM_UNIT_REQUEST, (WPARAM)lParam, 0);
      Paint();
      return 1;
    case WM_MOUSEMOVE: OnHover(ToUnit(lParam), lParam); return 1;
    case WM_LBUTTONDOWN: OnLeftDown(ToUnit(lParam)); return 1;
    case WM_LBUTTONDBLCLK: OnDoubleClick(ToUnit(lParam)); return 1;
    case WM_RBUTTONUP: OnRightUp(ToUnit(lParam)); return 1;
    case UM_STOCK_PUSHED: {
      if (!g_StockTable) return 1;
      // The pushed number is the low 16 bits read as signed, so 0xFFFF becomes -1.
      const int n = (int)(std::int16_t)(wParam & 0xFFFF);
      bool mine = false;
      if (isIndex) {
        static const char* const kSh[3] = {"999999", "999998", "999997"};
        static const char* const kSz[3] = {"399001", "399002", "399003"};
        const char* const* codes = m_market == 1 ? kSh : kSz;
        for (int i = 0; i < 3; ++i)
          if (g_StockTable->FindIndexAnyMarket(codes[i]) == n) mine = true;
      }
      if (!m_isDs && g_StockTable->FindIndex(m_code, m_market) == n) mine = true;
      if (mine) ProcessMsg(UM_UNIT_QUOTE_CHANGED, 0, 0);
      return 1;
    }
    case UM_UNIT_SET_REPLAY:
      replayOn = wParam == 1 ? 1 : 0;
      // Leaving replay repaints with a request, so that live figures replace the replayed ones.
      if (!replayOn) ProcessMsg(WM_PAINT, 1, 0);
      return 1;
    case UM_UNIT_GET_REPLAY: return replayOn ? 1 : 0;
    case UM_UNIT_NEXT_RELATED: NextRelated(); return 1;
    case UM_HQ_ANSWER:
      if (wParam == 0) RequestQuote(1, 1);
      else if (wParam == 2) ParseDsAnswer();
      Paint();
      return 1;
    case UM_UNIT_REQUEST: RequestQuote(0, wParam == 0 ? 1 : 0); return 1;
    case UM_UNIT_QUOTE_CHANGED:
      // ComputeValues works on the quote member, so the copy from the table has to come first.
      LoadQuote();
      ComputeValues();
      Paint();
      return 1;
    case UM_UNIT_REPLAY_TIME:
      if (!replayOn) ProcessMsg(UM_UNIT_SET_REPLAY, 1, 0);
      replayMinute = (std::int16_t)wParam;
      ComputeValues();
      Paint();
      return 1;
    default: return CUnit::ProcessMsg(message, wParam, lParam);
  }
}

void CHqUnit::Paint() {
  PaintInMemory([this](CDC* mem) { DrawAll(mem); });
}
