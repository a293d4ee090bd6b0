// The unit host view: table, request rounds, answer routing, timers, relays,
// keyboard translation, menu commands and printing.
#include "pages/unit_host_view.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <cstring>

#include "common/app_msgbox.h"
#include "common/code_rules.h"
#include "common/global_objects.h"
#include "common/draw_kit.h"
#include "common/trading_time.h"
#include "controls/my_scroll_bar.h"
#include "controls/tool_tip_helper.h"
#include "data/stock_table.h"
#include "net/hq_connection.h"
#include "net/hq_protocol.h"
#include "pages/com_view.h"
#include "pages/module_unit.h"
#include "pages/page_services.h"
#include "platform/gui/printing.h"
#include "common/state/look_settings.h"
#include "common/state/shell_state.h"

namespace {

// Hosts a page's units in a slot table and moves messages between the window, the network and the
// units. Key and mouse messages pass PreTranslateMessage first; what it leaves reaches HostProc,
// which relays to one slot, the analysis charts or the whole table and gives menu commands to
// OnHostCommand. OnHqAnswer matches answers to the round begun by NewRequestRound and finds the
// slot from the tag. Table walks stop at the first null slot, so slots must be filled from 0
// without gaps. Printing draws a snapshot that OnBeginPrinting has to take first.
OverlayStockQuery g_overlayQuery = nullptr;

struct TimerDef {
  UINT id;
  int periodMs;   // 0: computed
};

// Timers that do nothing while the after-hours download runs.
bool QuietWhileDownloading(UINT id) {
  switch (id) {
    case 1: case 2: case 3: case 4369: case 4370: case 4371: case 4372: case 8738: case 17476: case 26214:
    case 13107: return true;
    default: return false;
  }
}

bool IsPageView(IOpenView* v) { return v && (v->IsKindOf("Com") || v->IsKindOf("Com2")); }

// Sends a renewed quote's stock number to every unit page.
void BroadcastPushed(int stockNo) {
  IViewRegistry* reg = GetViewRegistry();
  if (!reg || stockNo < 0) return;
  // The window handles are gathered before the first send, because a handler could open or close
  // views and shift the registry while it is being walked.
  std::vector<HWND> pages;
  for (int i = 0; i < reg->GetViewCount(); ++i)
    if (IViewRegistry* r = reg; IsPageView(r->GetViewAt(i))) pages.push_back(r->GetViewAt(i)->GetViewHwnd());
  // The number travels as 16 bits, and negative numbers were turned away above, so "not found"
  // (-1) never arrives as 65535. Each page passes the message on to its units in HostProc.
  for (HWND h : pages) SendMessage(h, UM_STOCK_PUSHED, (WPARAM)(std::uint16_t)stockNo, 0);
}

// Writes record number *count of a packed list: one market byte and six code bytes, zero padded.
// With *count at 2 the record starts at byte 14. A six-character code leaves no terminator, and
// the caller must make sure there is room for 7 more bytes.
void AppendKey7(char* list, int* count, const security_record* s) {
  char* p = list + *count * 7;
  std::memset(p, 0, 7);
  p[0] = (char)s->market;
  std::memcpy(p + 1, s->code, strnlen(s->code, 6));
  ++*count;
}

// The wide form of AppendKey7: one market byte and up to nine code bytes, so with *count at 2 the
// record starts at byte 20. The two record sizes must not be mixed in one list, since the offset
// is computed from the count alone.
void AppendKey10(char* list, int* count, const security_record* s) {
  char* p = list + *count * 10;
  std::memset(p, 0, 10);
  p[0] = (char)s->market;
  std::memcpy(p + 1, s->code, strnlen(s->code, 9));
  ++*count;
}

}  // namespace

// Until a query is set, or after null is passed, CollectOverlayStocks adds nothing.
void SetOverlayStockQuery(OverlayStockQuery query) { g_overlayQuery = query; }

CUnitHostView::CUnitHostView(QWidget* parent) : CWnd(parent) {
  // The page keeps its own copy of the adjust mode: OnPriceAdjust toggles this copy and
  // OnUpdateHostCommand takes the check marks from it.
  adjustMode = g_AdjustMode;
  printDC = std::make_unique<CDC>();
  printBitmap = std::make_unique<CBitmap>();
}

CUnitHostView::~CUnitHostView() = default;

// The range check for slot numbers that come from messages or from activeUnit; -1 and kMaxUnits
// both give null, so callers need only test the result.
CUnit* CUnitHostView::UnitAt(int slot) const {
  if (slot < 0 || slot >= kMaxUnits) return nullptr;
  return table.units[slot];
}

// Hidden units are reached too; callers that care test SlotShown or ActiveIs first. An empty slot
// answers 0, the same as a unit that returns 0.
LRESULT CUnitHostView::SendToUnit(int slot, UINT message, WPARAM wParam, LPARAM lParam) {
  CUnit* u = UnitAt(slot);
  return u ? u->ProcessMsg(message, wParam, lParam) : 0;
}

void CUnitHostView::SendToAllUnits(UINT message, WPARAM wParam, LPARAM lParam, bool shownOnly) {
  for (int i = 0; i < table.unitCount && i < kMaxUnits; ++i) {
    CUnit* u = table.units[i];
    if (!u) break;
    // A hidden unit is skipped but the walk goes on, unlike the null slot above, which marks the
    // end of the table.
    if (shownOnly && table.unitHidden[i] == 1) continue;
    u->ProcessMsg(message, wParam, lParam);
  }
}

bool CUnitHostView::SlotShown(int slot) const {
  return UnitAt(slot) && table.unitHidden[slot] != 1;
}

// Every kind test on the active unit comes through here in the command code, so a hidden or
// missing active unit counts as no kind at all. SlotShown runs before unitTypes is read and keeps
// the index in range.
bool CUnitHostView::ActiveIs(int type) const {
  return activeUnit >= 0 && SlotShown(activeUnit) && table.unitTypes[activeUnit] == type;
}

int CUnitHostView::ActiveAnalysisChart() const { return ActiveIs(FXT_UNIT) ? activeUnit : -1; }

void CUnitHostView::RelayToAnalysisCharts(UINT message, WPARAM wParam, LPARAM lParam) {
  // An active analysis chart takes the message alone. Only when the active unit is something else
  // do all the shown analysis charts get it.
  const int a = ActiveAnalysisChart();
  if (a >= 0) {
    SendToUnit(a, message, wParam, lParam);
    return;
  }
  for (int i = 0; i < table.unitCount && table.units[i]; ++i)
    if (table.unitTypes[i] == FXT_UNIT && table.unitHidden[i] != 1) table.units[i]->ProcessMsg(message, wParam, lParam);
}

void CUnitHostView::DeleteAllUnits() {
  for (int i = 0; i < kMaxUnits; ++i) {
    if (!table.units[i]) break;
    delete table.units[i];
    table.units[i] = nullptr;
  }
  // The whole record is reset, not just the pointers, so no unit count, type or hidden flag
  // outlives the units it described.
  table = unit_table{};
}

// Starts a round: empties the connection's queue count, takes a new id and sets the refresh timer
// again, so the next refresh is a full interval away. From then on OnHqAnswer drops unit answers
// that carry the old id. Offline nothing changes, not even the id.
void CUnitHostView::NewRequestRound() {
  if (!g_Online) return;
  if (g_HqConnection) g_HqConnection->SetQueueCount(0);
  requestId = (std::int16_t)MakeRequestId(&requestId, ownerNo);
  SetTimer(PAGE_TIMER_REFRESH, (UINT)RefreshIntervalMs());
}

bool CUnitHostView::RequestsOutstanding() const {
  // Work is outstanding while requests are queued or the last one has not been answered. Offline
  // or without a connection this is false.
  return g_Online && g_HqConnection && (g_HqConnection->GetQueueCount() > 0 || !g_HqConnection->GetAnswered());
}

LRESULT CUnitHostView::OnSetRequestId() {
  // Id 0 means no round has begun, so the first unit to ask starts one; later calls in the same
  // round reuse the id. The result is published in g_ReqId as 16 bits, the width OnHqAnswer
  // compares.
  if (requestId == 0) NewRequestRound();
  g_ReqId = (unsigned short)requestId;
  return 0;
}

LRESULT CUnitHostView::OnHqAnswer(WPARAM index, LPARAM) {
  // Index 1 selects the second connection's header; any other index reads the main one. The same
  // index later decides which parser and key size apply.
  const hq_answer_header& h = index == 1 ? g_DsAnswerHeader : g_HqAnswerHeader;
  // Pushed quotes are handled before the round check, since they belong to no unit and no round.
  // They are turned into stock numbers and announced to the pages instead of being routed to a
  // slot.
  if (h.tag == UM_PAGE_QUOTE_TAG) {
    if (index == 1) {
      unsigned char items[50 * 10] = {};
      const int n = PageServices().parseDsQuotes ? PageServices().parseDsQuotes(items, 50) : 0;
      for (int i = 0; i < n && i < 50; ++i) {
        // One byte more than is copied, so a nine-character code still ends in a zero. The market
        // is byte 0 of each 10-byte item, which is why the code starts at offset 1.
        char code[10] = {};
        std::memcpy(code, items + i * 10 + 1, 9);
        security_record* s = g_StockTable ? g_StockTable->FindDsStock(items[i * 10], code) : nullptr;
        if (s) BroadcastPushed(g_StockTable->StockNumberOf(s));
      }
      return 0;
    }
    // Cleared first so that entries the parser does not fill hold no data from the previous push.
    std::memset(quoteBuffer, 0, sizeof quoteBuffer);
    auto* entries = reinterpret_cast<quote_entry*>(quoteBuffer);
    const int n = g_HqProtocol ? g_HqProtocol->ParseStockQuotes(entries, 50) : 0;
    for (int i = 0; i < n && i < 50; ++i) {
      char code[7] = {};
      std::memcpy(code, entries[i].code, 6);
      // A code that is not in the table gives -1, which BroadcastPushed ignores.
      const int stock = g_StockTable ? g_StockTable->FindIndex(code, entries[i].market) : -1;
      BroadcastPushed(stock);
    }
    return 0;
  }
  // Both sides are compared as unsigned 16-bit values; requestId is kept signed, and a plain
  // comparison would fail for ids above 32767.
  if (h.req_id != (unsigned short)requestId) return 0;   // an earlier round's answer
  short slot = 0, sub = 0;
  // The tag carries the slot and a sub number that tells the unit which of its own requests was
  // answered. Only the low byte of the sub number is passed on.
  SplitUnitTag((short)h.tag, &slot, &sub);
  if (slot < 0 || slot >= table.unitCount || slot >= kMaxUnits) return 0;
  // A unit hidden since it sent its request gets no answer, and grid units of type HQGRID_UNIT are
  // not served by this route.
  if (table.unitHidden[slot] == 1 || !table.units[slot] || table.unitTypes[slot] == HQGRID_UNIT) return 0;
  table.units[slot]->ProcessMsg(UM_HQ_ANSWER, (WPARAM)(std::uint8_t)sub, 0);
  return 0;
}

// Appends the overlay stocks of an intraday slot to a request list. Called once with extended 0
// for 7-byte keys and once with extended set for 10-byte keys, it splits the stocks by number at
// 10000. The list must hold 50 records, 350 or 500 bytes, and *count may already be above zero.
void CUnitHostView::CollectOverlayStocks(int slot, char* list, int* count, int extended) {
  if (!list || !count || UnitType(slot) != ZST_UNIT || !UnitAt(slot) || !g_overlayQuery || !g_StockTable) return;
  for (int i = 0; *count < 50; ++i) {
    const int n = g_overlayQuery(UnitAt(slot), i);
    // A negative number ends the list. Stocks without a record or of the other key size are passed
    // over without raising *count, so this is the normal way out of the loop.
    if (n < 0) break;
    security_record* s = g_StockTable->GetStockByIndex(n);
    if (!s) continue;
    const bool ds = n >= 10000;
    if (extended && ds) AppendKey10(list, count, s);
    else if (!extended && !ds) AppendKey7(list, count, s);
  }
}

void CUnitHostView::CollectUnderlyingShare(int stockNo, char* list, int* count) {
  // Shares the limit of 50 with CollectOverlayStocks, so both can fill the same 7-byte list.
  // Numbers from 10000 up need the 10-byte key and are turned away.
  if (!list || !count || *count >= 50 || !g_StockTable || stockNo < 0 || stockNo >= 10000) return;
  security_record* s = g_StockTable->GetStockByIndex(stockNo);
  if (!s) return;
  const int cls = GetSecurityClass((std::uint8_t)s->market, s->code);
  if (cls != 1 && cls != 12) return;
  // The warrant's related securities: the first share among them.
  security_record* r = GetWarrantUnderlying(s);
  if (!r) return;
  const int c = GetSecurityClass((std::uint8_t)r->market, r->code);
  if (c == 0 || c == 8 || c == 9 || c == 11) AppendKey7(list, count, r);
}

void CUnitHostView::OnInitialUpdate() {
  if (g_MarkTips) g_MarkTips->AddTool(this, "", nullptr, 0);
  const TimerDef timers[] = {
      {PAGE_TIMER_1, RequestTimeoutMs()}, {PAGE_TIMER_2, g_AutoPageTime * 1000}, {PAGE_TIMER_3, 3000},
      {PAGE_TIMER_5S, 5000}, {PAGE_TIMER_1S, 1000}, {PAGE_TIMER_25S, 25000}, {PAGE_TIMER_1500MS, 1500},
      {PAGE_TIMER_AUTOPAGE, g_AutoPageTime * 1000}, {PAGE_TIMER_REFRESH, RefreshIntervalMs()},
      {PAGE_TIMER_INFO, 50000}, {PAGE_TIMER_ZST, 1000}, {PAGE_TIMER_RANK, 6000}, {PAGE_TIMER_GLHQ, 12000}};
  // The floor of 100 ms matters for the periods computed from settings: an auto-page time of 0
  // seconds would otherwise ask for a 0 ms timer and flood the page with WM_TIMER.
  for (const TimerDef& t : timers) SetTimer(t.id, (UINT)std::max(t.periodMs, 100));
}

void CUnitHostView::ActivateFrame() {
  // Climbs to the nearest MDI subwindow, because the view may sit several widgets below it. The
  // focus is taken even when no such parent exists.
  for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) {
      if (QMdiArea* area = sub->mdiArea()) area->setActiveSubWindow(sub);
      sub->raise();
      break;
    }
  }
  SetFocus();
}

void CUnitHostView::CloseFrame() {
  for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
    if (auto* target = dynamic_cast<CMsgTarget*>(w)) {
      ::SendMessage(target->GetSafeHwnd(), WM_CLOSE, 0, 0);
      // Leaves at once: WM_CLOSE is sent, not posted, so the frame may already have closed when
      // the call returns, and the parent chain must not be touched again.
      return;
    }
  }
}

// Returns TRUE when the message is used up, which makes WindowProc stop. The order of the tests
// counts: the minus key is taken for auto paging before the wizard can see it.
BOOL CUnitHostView::PreTranslateMessage(host_msg* m) {
  const UINT msg = m->message;
  const WPARAM wp = m->wParam;
  // F8 depends on the active unit: on an intraday or lightning chart it runs command 34502, on an
  // analysis chart the key goes to the chart, and elsewhere it is left for normal handling.
  if (msg == WM_KEYDOWN && wp == VK_F8) {
    if (ActiveIs(ZST_UNIT) || ActiveIs(TICKZST_UNIT)) {
      OnHostCommand(34502);
      return TRUE;
    }
    if (const int a = ActiveAnalysisChart(); a >= 0) {
      SendToUnit(a, WM_KEYDOWN, VK_F8, 0);
      return TRUE;
    }
    return FALSE;
  }
  if (msg == WM_KEYDOWN && wp == VK_BACK) {
    PostMessage(WM_COMMAND, 34019, 0);
    return TRUE;
  }
  if (msg == WM_SYSKEYDOWN && wp >= '0' && wp <= '9' && UnitAt(activeUnit)) {
    // Alt+1 to Alt+9 give 1 to 9 and Alt+0 gives 10. On an intraday chart Alt+1 posts 5070 and
    // Alt+0 posts 5079; on a lightning chart the same keys post 34503 and 34512. Any other active
    // unit still uses up the key.
    const int digit = wp == '0' ? 10 : (int)(wp - '0');
    if (table.unitTypes[activeUnit] == ZST_UNIT) PostMessage(WM_COMMAND, 5069 + digit, 0);
    else if (table.unitTypes[activeUnit] == TICKZST_UNIT) PostMessage(WM_COMMAND, 34502 + digit, 0);
    return TRUE;
  }
  if (msg == WM_CHAR && wp == '-') {
    OnHostCommand(115);
    return TRUE;
  }
  if (msg == WM_CHAR && !wizardOpen && PageServices().handleWizardKey) {
    // wizardOpen is passed by address so the service can mark the wizard as open; while it is set,
    // characters skip this branch. A character the service refuses goes on to the tests below.
    if (PageServices().handleWizardKey(msg, wp, m->lParam, GetSafeHwnd(), &wizardOpen)) return TRUE;
  }
  if (msg == WM_KEYDOWN && (GetKeyState(VK_CONTROL) & 0x8000)) {
    if (wp == 'Z') {
      PostMessage(WM_COMMAND, (GetKeyState(VK_SHIFT) & 0x8000) ? 32797 : 32795, 0);
      return TRUE;
    }
    if (wp == 'V') {
      PostMessage(WM_COMMAND, 33097, 0);
      return TRUE;
    }
  }
  if (msg >= 4074 && msg <= 4124) {
    for (int i = 0; i < table.unitCount && table.units[i]; ++i) {
      const int t = table.unitTypes[i];
      if (!TestUnitSlot(i, 21)) continue;
      if (t == HQGRID_UNIT || (t == GLHQ_UNIT && msg == 4081) || (t == RMREPORT_UNIT && msg == 4077))
        table.units[i]->ProcessMsg(msg, wp, m->lParam);
    }
    // The range is consumed even if no unit took the message, so none of these ids gets to
    // HostProc.
    return TRUE;
  }
  // The tips only listen: the mouse message is not consumed and still goes through HostProc.
  if (g_MarkTips && msg >= WM_MOUSEMOVE && msg <= WM_MBUTTONUP) g_MarkTips->RelayEvent(this, msg, wp, m->lParam);
  return FALSE;
}

LRESULT CUnitHostView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Runs the pre-translation for messages that arrive straight at the window. IsPreTranslated must
  // list every range PreTranslateMessage acts on, or that branch is not reached from here.
  if (IsPreTranslated(message)) {
    host_msg m{message, wParam, lParam};
    if (PreTranslateMessage(&m)) return 0;
  }
  return HostProc(message, wParam, lParam);
}

bool IsPreTranslated(UINT message) {
  return message == WM_KEYDOWN || message == WM_SYSKEYDOWN || message == WM_CHAR ||
         (message >= WM_MOUSEMOVE && message <= WM_MBUTTONUP) || (message >= 4074 && message <= 4124);
}

// Relays that end in break also pass the message to CWnd::WindowProc; cases that return a value
// keep it from the base class.
LRESULT CUnitHostView::HostProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND: return 1;
    case UM_SET_REQUEST_ID: return OnSetRequestId();
    case UM_HQ_ANSWER: return OnHqAnswer(wParam, lParam);
    case WM_TIMER:
      if (QuietWhileDownloading((UINT)wParam) && PageIsDownloading()) return 0;
      OnPageTimer((UINT)wParam);
      return 0;
    case 1133: case 1134: RelayToAnalysisCharts(message, wParam, lParam); break;
    case 1139: RelayToAnalysisCharts(1139, 0, 0); break;
    case 1159: if (const int a = ActiveAnalysisChart(); a >= 0) SendToUnit(a, 1159, wParam, lParam); break;
    case 2136: RelayToAnalysisCharts(2136, 0, 0); break;
    // The one relay here that changes the number: the page receives 2230 and the charts receive
    // 1135.
    case 2230: RelayToAnalysisCharts(1135, wParam, lParam); break;
    case 1132: if (const int a = ActiveAnalysisChart(); a >= 0) SendToUnit(a, 1132, 0, 0); break;
    case 5136:
      // The slot comes one-based, so lParam 3 activates slot 2 and lParam 0 leaves the active unit
      // as it is. It must be set before the next line, which asks for the active chart.
      if (lParam > 0) activeUnit = (std::int32_t)lParam - 1;
      if (const int a = ActiveAnalysisChart(); a >= 0) SendToUnit(a, 5136, wParam, 0);
      break;
    case UM_HSCROLLBAR: case UM_VSCROLLBAR: {
      const int slot = (int)lParam;
      if (UnitType(slot) == HQGRID_UNIT || UnitType(slot) == GLHQ_UNIT) SendToUnit(slot, message, wParam, lParam);
      break;
    }
    case UM_L2_PUSHED: SendToAllUnits(UM_L2_PUSHED, wParam, 0); break;
    case UM_STOCK_PUSHED: SendToAllUnits(UM_STOCK_PUSHED, wParam, 0); break;
    case UM_UNIT_SETTINGS_CHANGED: SendToAllUnits(UM_UNIT_SETTINGS_CHANGED, 0, 0, true); break;
    case 5097: {
      const int a = ActiveAnalysisChart();
      return a >= 0 ? SendToUnit(a, 5097, wParam, lParam) : 0;
    }
    case UM_UNIT_BROADCAST: {
      // wParam is a pointer to the caller's record, so this message has to be sent and not posted;
      // a record on the sender's stack would be gone by the time a posted one is handled.
      const auto* rec = reinterpret_cast<const unit_broadcast_record*>(wParam);
      if (rec) SendToAllUnits(rec->message, rec->wParam, rec->lParam);
      return 1;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == 57607 || LOWORD(wParam) == 57609) {   // print, print preview
        PrintPage(LOWORD(wParam) == 57609);
        return 0;
      }
      if (OnHostCommand(LOWORD(wParam))) return 0;
      break;
    default: break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

namespace {

// The unit kind a command needs (the active unit must be shown and of it).
enum Need { NONE, ANALYSIS, INTRADAY, LIGHTNING, CHART, GLHQ };

// An inclusive range of command ids that share one requirement. FindCommand takes the first match,
// so ranges should not overlap. A new command needs a row here as well as a branch in
// OnHostCommand, which refuses ids it cannot find.
struct host_command {
  UINT first, last;
  Need need;
  const char* caption;
};

// The page's commands, with the kind of active unit each acts on.
constexpr host_command kHostCommands[] = {
    {33762, 33767, ANALYSIS, "K线(空心阳线)"},  {4200, 4211, ANALYSIS, "1分钟图"},
    {4220, 4222, ANALYSIS, "常规周期图"},       {4061, 4070, ANALYSIS, "一个窗口"},
    {22211, 22216, ANALYSIS, "普通坐标"},       {33095, 33098, NONE, "不复权"},
    {33035, 33036, ANALYSIS, "交易系统指示"},   {33253, 33253, ANALYSIS, "选择主图指标"},
    {33996, 34018, ANALYSIS, "选择指标"},       {33045, 33045, ANALYSIS, "调整指标参数"},
    {33274, 33274, ANALYSIS, "选择指标"},       {33265, 33265, ANALYSIS, ""},
    {33255, 33255, ANALYSIS, "修改指标公式"},   {33064, 33064, ANALYSIS, "指标用法注释"},
    {33038, 33038, ANALYSIS, "删除指示"},       {33254, 33254, NONE, "删除当前指标"},
    {33272, 33272, ANALYSIS, "删除叠加品种"},   {33182, 33182, ANALYSIS, "历史同步回忆"},
    {33256, 33256, CHART, "区间统计"},          {922, 922, CHART, "分时区间统计"},
    {33179, 33179, CHART, "叠加指定品种"},      {571, 571, CHART, "删除叠加品种"},
    {34041, 34042, CHART, "自动叠加对应大盘"},  {921, 921, CHART, "显隐主图指标"},
    {4105, 4151, CHART, "画线工具"},            {5070, 5079, INTRADAY, "当日分时图"},
    {34503, 34512, LIGHTNING, "当日闪电图"},    {34501, 34501, LIGHTNING, "还原至初始状态"},
    {34502, 34502, NONE, "进入分时图"},         {33174, 33174, NONE, "信息地雷"},
    {32977, 32977, NONE, "投资日记"},           {35300, 35300, INTRADAY, "选择指标..."},
    {35301, 35322, INTRADAY, "指标"},           {559, 559, NONE, "所属板块"},
    {32795, 32795, NONE, "加入到板块股"},       {32796, 32796, NONE, "加入到自选股"},
    {32797, 32797, NONE, "从板块中删除"},       {33751, 33751, NONE, "取消标记"},
    {33752, 33761, NONE, "标记①"},             {34039, 34039, NONE, "标记管理"},
    {33234, 33234, NONE, "涨跌停坐标"},         {4301, 4319, NONE, "大盘走势"},
    {115, 115, NONE, "自动换页"},               {3201, 3300, GLHQ, ""},
    {33292, 33293, NONE, "分析周期"},           {33295, 33295, NONE, "窗口个数"},
    {5069, 5069, NONE, "多日分时图"},           {34104, 34129, ANALYSIS, "指标模板"},
};

const host_command* FindCommand(UINT id) {
  for (const host_command& c : kHostCommands)
    if (id >= c.first && id <= c.last) return &c;
  return nullptr;
}

}  // namespace

void CUnitHostView::OnPriceAdjust(int k) {
  // Menu order to mode number: the second and third entries are swapped, so 33096 (k = 1) means
  // mode 2 and 33097 (k = 2) means mode 1. The same table in OnUpdateHostCommand must agree with
  // it.
  static const int kModeOf[4] = {0, 2, 1, 3};
  const int before = g_AdjustMode;
  switch (k) {
    case 0: adjustMode = 0; break;
    // Choosing the mode already in force switches adjustment off: with adjustMode at 2, k = 1
    // gives 0. Mode 3 behaves the same, but turning it on needs the dialog's OK; a cancel returns
    // before any chart is told.
    case 1: adjustMode = adjustMode == 2 ? 0 : 2; break;
    case 2: adjustMode = adjustMode == 1 ? 0 : 1; break;
    case 3:
      if (adjustMode == 3) adjustMode = 0;
      else if (PageServices().fixedRightsDialog && PageServices().fixedRightsDialog() == IDOK) adjustMode = 3;
      else return;
      break;
    default: return;
  }
  if (adjustMode == 2 || (adjustMode == 3 && g_FixedPointBackward))
    AppMessageBox(GetSafeHwnd(),
                  "注意：当前操作将进行后复权(推荐使用前复权方式).\r\n\r\n后复权时,最后的分析数据不进行盘中动态维护.",
                  MB_ICONINFORMATION);
  for (int i = 0; i < table.unitCount && table.units[i]; ++i) {
    if (table.unitTypes[i] != FXT_UNIT || table.unitHidden[i] == 1 || IsRectEmpty(&table.unitRects[i])) continue;
    // Put back before each chart, so that every one starts from the mode in force when the command
    // came, whatever the chart before it did to the global.
    g_AdjustMode = before;
    table.units[i]->ProcessMsg(1149, (WPARAM)kModeOf[k], 0);
  }
}

BOOL CUnitHostView::OnHostCommand(UINT id) {
  // Returns FALSE only for ids missing from the table, which lets HostProc pass them to the base
  // class. A known command whose unit kind is not active is used up without effect.
  const host_command* c = FindCommand(id);
  if (!c) return FALSE;
  const int a = activeUnit;
  const bool analysis = ActiveIs(FXT_UNIT), intraday = ActiveIs(ZST_UNIT), lightning = ActiveIs(TICKZST_UNIT);
  switch (c->need) {
    case ANALYSIS: if (!analysis) return TRUE; break;
    case INTRADAY: if (!intraday) return TRUE; break;
    case LIGHTNING: if (!lightning) return TRUE; break;
    case CHART: if (!analysis && !intraday) return TRUE; break;
    default: break;
  }
  if (id >= 33762 && id <= 33767) {
    // The first two entries share style 0 and differ only in the solid flag set below; 33764 to
    // 33767 give styles 1 to 4 and leave that flag alone.
    static const int kStyle[6] = {0, 0, 1, 2, 3, 4};
    g_BarStyle = kStyle[id - 33762];
    if (id == 33762) g_SolidUpCandles = 0;
    if (id == 33763) g_SolidUpCandles = 1;
    SendToUnit(a, WM_PAINT, 0, 0);
  } else if (id >= 4200 && id <= 4211) {
    SendToUnit(a, 1124, (WPARAM)PeriodFromCommandIndex2((int)id - 4200), 0);
  } else if (id >= 4220 && id <= 4222) {
    SendToUnit(a, WM_COMMAND, id, 0);   // the chart sets its bar-chart kind
    SendToUnit(a, WM_PAINT, 1, 0);
  } else if (id >= 4061 && id <= 4070) {
    SendToUnit(a, 1145, id - 4060, 0);
  } else if (id >= 22211 && id <= 22216) {
    g_AxisMode = (int)(id - 22211);
    SendToUnit(a, UM_FXT_SET_AXIS_MODE, id - 22211, 0);
  } else if (id >= 33095 && id <= 33098) {
    OnPriceAdjust((int)(id - 33095));
  } else if (id == 33035 || id == 33036 || id == 33253) {
    SendToUnit(a, 1126, id, 0);
  } else if (id >= 33996 && id <= 34018) {
    SendToUnit(a, 1129, id, 0);
  } else if (id == 33045) {
    SendToUnit(a, 1128);
  } else if (id == 33274) {
    SendToUnit(a, 1130);
  } else if (id == 33265) {
    SendToUnit(a, 1131);
  } else if (id == 33255) {
    SendToUnit(a, 1136);
  } else if (id == 33064) {
    SendToUnit(a, 1137);
  } else if (id == 33038) {
    SendToUnit(a, 1138);
  } else if (id == 33254 || id == 33272) {
    // Deleting goes through the page's own window as a Delete key press, so it takes the same path
    // as the keyboard.
    SendMessage(WM_KEYDOWN, VK_DELETE, 0);
  } else if (id == 33182) {
    autoPage = 0;
    SendToUnit(a, 1142, 1, 0);
  } else if (id == 33256 || id == 922) {
    const WPARAM w = id == 922 ? 1 : 0;
    SendToUnit(a, analysis ? 1143u : (UINT)UM_UNIT_INTERVAL_STAT, w, 0);
  } else if (id == 33179) {
    SendToUnit(a, UM_FXT_ADD_OVERLAY);
  } else if (id == 571) {
    SendToUnit(a, UM_UNIT_CLEAR_OVERLAYS);
  } else if (id == 34041 || id == 34042) {
    std::uint8_t& bits = g_AutoOverlay[analysis ? 0 : 1];
    const std::uint8_t before = bits;
    // Each command flips its own bit, 1 for 34041 and 2 for 34042, in the byte of the active
    // chart's kind. On an analysis chart going from 1 to 0 clears the overlays; going from 3 to 2
    // applies the remaining one through UM_UNIT_AUTO_OVERLAYS.
    bits ^= (std::uint8_t)(id == 34041 ? 1 : 2);
    if (analysis && before != 0 && bits == 0) SendToUnit(a, UM_UNIT_CLEAR_OVERLAYS);
    else SendToUnit(a, UM_UNIT_AUTO_OVERLAYS);
  } else if (id == 921) {
    SendToUnit(a, WM_KEYDOWN, VK_TAB, 0);
  } else if (id >= 4105 && id <= 4151) {
    SendToUnit(a, WM_COMMAND, id, 0);
  } else if (id >= 34104 && id <= 34129) {
    SendToUnit(a, WM_COMMAND, id, 0);   // the chart's template commands
    SendToUnit(a, WM_PAINT, 0, 0);
  } else if (id >= 5070 && id <= 5079) {
    // The new round comes before the day count changes, so online answers asked for with the old
    // number of days are dropped by their id.
    NewRequestRound();
    g_MultiDayOn = id == 5070 ? 0 : 1;
    // 5070 is the single-day chart; above it the distance is the number of days, so 5074 shows 4.
    // The globals must be set before the message, which carries no count.
    g_MultiDayCount = id == 5070 ? 1 : (int)(id - 5070);
    SendToUnit(a, UM_UNIT_MULTIDAY_CHANGED);
  } else if (id >= 34503 && id <= 34512) {
    g_TickChartMultiDay = id == 34503 ? 0 : 1;
    g_TickChartDays = id == 34503 ? 1 : (int)(id - 34503);
    SendToUnit(a, UM_UNIT_MULTIDAY_CHANGED);
  } else if (id == 34501) {
    SendToUnit(a, 1160);
  } else if (id == 34502) {
    if (PageServices().sendViewCommand) PageServices().sendViewCommand(2, g_LightningMode ? 501 : 508);
  } else if (id == 33174) {
    if (!PageServices().infoIsConnected || !PageServices().infoIsConnected())
      AppMessageBox(GetSafeHwnd(), "请先连接资讯主站!", MB_ICONWARNING);
    if (analysis || intraday) SendToUnit(a, UM_ZST_SHOW_MINE);
    else if (PageServices().showAuxPane) PageServices().showAuxPane(4);
  } else if (id == 32977) {
    if (analysis || intraday) SendToUnit(a, UM_REREAD_GGBW, 1, 0);
    else if (PageServices().showAuxPane) PageServices().showAuxPane(6);
  } else if (id == 35300) {
    SendToUnit(a, UM_UNIT_SELECT_INDICATOR);
    SendToUnit(a, WM_PAINT);
  } else if (id >= 35301 && id <= 35322) {
    if (IsLevel2Enabled()) {
      SendToUnit(a, UM_UNIT_PICK_INDICATOR, id - 35301, 0);
      SendToUnit(a, WM_PAINT);
    }
  } else if (id == 559) {
    const int s = GetActiveStock();
    if (s >= 0 && PageServices().showStockBlocks) PageServices().showStockBlocks(s);
  } else if (id == 34039) {
    if (PageServices().showMarkManager) PageServices().showMarkManager(GetActiveStock());
  } else if (id >= 4301 && id <= 4319) {
    // The page number is the id less 4200, so 4301 to 4319 become 101 to 119. An index without a
    // stock is not opened, the same test that greys the menu entry.
    if (IndexPageStock((int)id - 4200) >= 0 && PageServices().sendViewCommand)
      PageServices().sendViewCommand(2, (int)id - 4200);
  } else if (id == 32795) {
    if (PageServices().showSelectBlockDlg) PageServices().showSelectBlockDlg(GetActiveStock(), 1);
  } else if (id == 32796) {
    if (PageServices().addToFavourites) PageServices().addToFavourites(GetActiveStock(), 1);
    PostMessage(WM_PAINT);
  } else if (id == 32797) {
    if (PageServices().showStockBlocksDlg) PageServices().showStockBlocksDlg(GetActiveStock(), 1);
    PostMessage(WM_PAINT);
  } else if (id >= 33751 && id <= 33761) {
    const int s = GetActiveStock();
    security_record* rec = g_StockTable && s >= 0 ? g_StockTable->GetStockByIndex(s) : nullptr;
    if (rec && PageServices().setStockMark) {
      // The mark is the distance from 33751: that id passes 0 to take the mark off, and 33752 to
      // 33761 pass 1 to 10. Only the HQ_UNIT units are repainted afterwards.
      PageServices().setStockMark(rec, (int)(id - 33751));
      for (int i = 0; i < table.unitCount && table.units[i]; ++i)
        if (table.unitTypes[i] == HQ_UNIT) table.units[i]->ProcessMsg(WM_PAINT, 0, 0);
    }
  } else if (id == 33234) {
    // The setting is global, so all unit pages are told, not just this one. Each of them hands the
    // message to its shown units.
    g_LimitAxis = g_LimitAxis ? 0 : 1;
    if (IViewRegistry* reg = GetViewRegistry()) {
      std::vector<HWND> pages;
      for (int i = 0; i < reg->GetViewCount(); ++i)
        if (IsPageView(reg->GetViewAt(i))) pages.push_back(reg->GetViewAt(i)->GetViewHwnd());
      for (HWND h : pages) ::SendMessage(h, UM_UNIT_SETTINGS_CHANGED, 0, 0);
    }
  } else if (id == 115) {
    if (!autoPage) {
      // The question is asked only when paging is switched on. Refusing it leaves autoPage at 0
      // and the grids are not told.
      if (!PageConfirmAutoPage()) return TRUE;
      autoPage = 1;
    } else {
      autoPage = 0;
    }
    for (int i = 0; i < table.unitCount && table.units[i]; ++i)
      if (table.unitTypes[i] == HQGRID_UNIT && TestUnitSlot(i, 21)) table.units[i]->ProcessMsg(WM_COMMAND, 115, 0);
  } else if (id >= 3201 && id <= 3300) {
    if (ActiveIs(GLHQ_UNIT)) SendToUnit(a, 5444, id - 3201, 0);
  }
  return TRUE;
}

// Finds the enabled and checked state by the same table and active-unit tests as OnHostCommand;
// either pointer may be null. The switch gives the default for the needed kind, and the chain
// below overrides it for single commands.
BOOL CUnitHostView::OnUpdateHostCommand(UINT id, int* enabled, int* checked) {
  const host_command* c = FindCommand(id);
  if (!c) return FALSE;
  const bool analysis = ActiveIs(FXT_UNIT), intraday = ActiveIs(ZST_UNIT), lightning = ActiveIs(TICKZST_UNIT);
  int en = 1, ck = 0;
  switch (c->need) {
    case ANALYSIS: en = analysis; break;
    case INTRADAY: en = intraday; break;
    case LIGHTNING: en = lightning; break;
    case CHART: en = analysis || intraday; break;
    case GLHQ: en = ActiveIs(GLHQ_UNIT); break;
    default: break;
  }
  if (id >= 33762 && id <= 33767) {
    static const int kStyle[6] = {0, 0, 1, 2, 3, 4};
    // Style 0 belongs to two entries, so the solid flag decides between them: with style 0 and the
    // flag at 1, 33763 is checked and 33762 is not. The other entries compare the style alone.
    ck = kStyle[id - 33762] == g_BarStyle && (id > 33763 || (id == 33763) == (g_SolidUpCandles != 0));
  } else if (id >= 22211 && id <= 22216) {
    ck = g_AxisMode == (int)(id - 22211);
  } else if (analysis && table.units[activeUnit] && ((id >= 4200 && id <= 4211) || (id >= 4220 && id <= 4222) || (id >= 4061 && id <= 4070))) {
    const CUnit* chart = table.units[activeUnit];
    // The outer condition has already limited the id to three ranges, so upper bounds are enough
    // here. 4063 is checked when the chart has 3 windows, and a negative period checks no period
    // entry.
    if (id <= 4070) ck = chart->ChartWindowCount() == (int)(id - 4060);
    else if (id <= 4211) ck = chart->ChartPeriod() >= 0 && PeriodToCommandIndex2(chart->ChartPeriod()) == (int)(id - 4200);
    else ck = chart->ChartBarKind() == (int)(id - 4220);
  } else if (id >= 33095 && id <= 33098) {
    static const int kModeOf[4] = {0, 2, 1, 3};
    ck = adjustMode == kModeOf[id - 33095];
    // The table asks for no unit kind here, so the entry is greyed by this line unless an analysis
    // chart is active.
    en = ActiveAnalysisChart() >= 0;
  } else if (id == 5070) {
    ck = g_MultiDayOn == 0;
  } else if (id > 5070 && id <= 5079) {
    ck = g_MultiDayOn == 1 && g_MultiDayCount == (int)(id - 5070);
  } else if (id == 559) {   // 所属板块: greyed while no window shows a security's sectors
    en = PageServices().showStockBlocks && GetActiveStock() >= 0;
  } else if (id == 34039) {   // 标记管理: greyed while no mark manager is built
    en = PageServices().showMarkManager != nullptr;
  } else if (id >= 4301 && id <= 4319) {   // 大盘走势: greyed for an index the market does not list
    en = IndexPageStock((int)id - 4200) >= 0;
  } else if (id == 34503) {
    ck = g_TickChartMultiDay == 0;
  } else if (id > 34503 && id <= 34512) {
    ck = g_TickChartMultiDay == 1 && g_TickChartDays == (int)(id - 34503);
  } else if (id == 34041 || id == 34042) {
    ck = (g_AutoOverlay[analysis ? 0 : 1] & (id == 34041 ? 1 : 2)) != 0;
  } else if (id == 33234) {
    en = intraday || lightning;
    ck = g_LimitAxis;
  } else if (id == 115) {
    ck = autoPage;
  } else if (id == 33292 || id == 33293) {
    en = analysis;
  } else if (id == 5069) {
    en = intraday;
  } else if (id == 33182) {
    en = analysis;   // the history-day window of the cursor's day bar
  } else if (id >= 35301 && id <= 35322) {
    en = intraday && IsLevel2Enabled();
  } else if (id == 921 && intraday) {
    en = !g_MultiDayOn;   // the half-day axis is one day's: off while the chart shows several days
  }
  if (enabled) *enabled = en ? 1 : 0;
  if (checked) *checked = ck ? 1 : 0;
  return TRUE;
}

BOOL CUnitHostView::OnPreparePrinting() {
  // The question appears only for a dark background; otherwise printing goes ahead without asking.
  if (IsDarkColor(g_Colors[0]) &&
      AppMessageBox(GetSafeHwnd(), "背景太暗,建议将系统背景色调节白底再打印,要强制打印吗?",
                    MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
    return FALSE;
  return TRUE;
}

void CUnitHostView::OnBeginPrinting() {
  // Sent, not posted, so the page is redrawn before its surface is copied below.
  SendMessage(UM_PAGE_REDRAW, 0, 0);
  RECT rc;
  GetClientRect(&rc);
  // The DC is replaced before the bitmap: the old DC still has the old bitmap selected and has to
  // go first.
  printDC = std::make_unique<CDC>();
  printBitmap = std::make_unique<CBitmap>();
  printRect = rc;
  const QImage& surface = GetSurfaceImage();
  if (surface.isNull() || !printBitmap->CreateFromImage(surface)) {
    // Without a surface an empty bitmap of the client size is used, at least 1 by 1. If that fails
    // too, printBitmap stays null, which is what the callers test before starting a job.
    if (!printBitmap->CreateBitmap(std::max(1, RectWidth(rc)), std::max(1, RectHeight(rc)))) return;
  }
  printDC->CreateCompatibleDC(nullptr);
  printDC->SelectObject(printBitmap.get());
  const SIZE sz = printBitmap->GetBitmapSize();
  CPen* old = g_DrawKit.SelectPen(printDC.get(), 9);
  g_DrawKit.DrawFrame(printDC.get(), 1, 1, sz.cx - 1, sz.cy - 1);
  if (old) g_DrawKit.RestorePen(printDC.get(), old);
}

void CUnitHostView::OnPrint(CDC* dc, SIZE page) {
  if (!dc || !printDC || !printBitmap || printBitmap->IsNull()) return;
  // The snapshot stretched over the whole page, as the page's aspect gives it.
  const SIZE snap = printBitmap->GetBitmapSize();
  dc->StretchBlt(0, 0, page.cx, page.cy, printDC.get(), 0, 0, snap.cx, snap.cy, SRCCOPY);
}

// Gives 1 when the document was completed and 0 when the user declined, no snapshot could be made
// or the job did not start.
int CUnitHostView::PrintToPdf(const std::string& pathUtf8) {
  if (!OnPreparePrinting()) return 0;
  OnBeginPrinting();
  if (!printBitmap || printBitmap->IsNull()) return 0;
  CPrintJob job;
  if (!job.StartPdf(pathUtf8, "组合图", true)) return 0;
  OnPrint(job.StartPage(), job.GetPageSize());
  job.EndPage();
  return job.EndDoc() ? 1 : 0;
}

int CUnitHostView::PrintPage(int preview) {
  // Brings the window up to date before the preview covers it.
  if (preview) UpdateWindow();
  if (!OnPreparePrinting()) return 0;
  OnBeginPrinting();
  if (!printBitmap || printBitmap->IsNull()) return 0;
  // The page is printed across a landscape sheet unless the user turns it in the dialog.
  if (preview)
    return PrintPreview(this, "组合图", 1, [this](CDC* dc, int, SIZE page) { OnPrint(dc, page); }, true) == IDOK;
  CPrintJob job;
  if (!job.StartWithDialog(this, "组合图", 150, true)) return 0;
  OnPrint(job.StartPage(), job.GetPageSize());
  job.EndPage();
  return job.EndDoc() ? 1 : 0;
}
