// The standard quote page: page codes, the unit factory, the arrangement and
// the geometry of every page kind, and the tab bars.
#include "pages/com_view.h"

#include <QMdiSubWindow>
#include <algorithm>
#include <cstring>

#include "common/code_rules.h"
#include "common/global_objects.h"
#include "common/view_switch.h"
#include "controls/switch_ex.h"
#include "controls/tool_tip_helper.h"
#include "data/stock_table.h"
#include "libs/zeltar/calc_interface.h"
#include "common/calc_engine.h"
#include "net/services/server_state.h"
#include "pages/page_services.h"
#include "pages/unit_factory.h"
#include "platform/core/gbk.h"
#include "platform/gui/cursor.h"
#include "common/state/look_settings.h"
#include "common/state/shell_state.h"

// Turns a page code into a set of child units, gives them rectangles and keeps three tab bars in
// step. SetCodeParts splits the code into mode, panel and level-2 choice, BuildPage creates the
// units, and Arrange places them through PlaceUnit. On chart pages m_role records which slot each
// role received, with -1 for an absent role, which PlaceUnit ignores. SetPageCode handles later
// changes and replaces single units where a full rebuild is not needed. Table and multi pages fill
// their slots from 0 and are laid out by slot number.
const int g_MultiPeriods[8] = {7, 0, 1, 2, 3, 4, 5, 6};
const char* const kResearchReportUrl = "http://www.kivw.com.cn/report/xxxxxx.html?bk=##kivbk##";

namespace {

// The three bars take the child ids 194 to 196, in the order of m_tabBars.
constexpr UINT kSideBarId = 194;

struct tab_def {
  const char* text;
  const char* tip;
  UINT command;
};
// The row number is the tab number, so the order has to agree with PanelOfTab and TabOfPanel.
// PlaceTabBars rewrites the text of row 7 for the current mode.
const tab_def kSideTabs[] = {
    {"笔", "分时成交明细\r\n双击内容区放大,再次双击返回", 23277},
    {"价", "分价表\r\n双击内容区放大,再次双击返回", 23278},
    {"细", "逐笔成交明细\r\n双击内容区放大,再次双击返回", 23279},
    {"盘", "详细买卖盘\r\n双击内容区放大,再次双击返回", 23280},
    {"势", "分时走势图", 23281},
    {"指", "大盘走势", 23282},
    {"值", "相关数值", 23283},
    {"主", "主力监控精灵", 23284},
};
// The order has to agree with Level2OfTab, which is not a plain count: row 1 stands for choice 3
// (WTFB_UNIT) and row 2 for choice 2 (TICKSTAT_UNIT).
const tab_def kL2Tabs[] = {
    {"队列", "最有可能成交的前50个委托单队列信息\r\n双击内容区放大,再次双击返回", 23291},
    {"分布", "当前买卖盘委托分布", 23292},
    {"龙虎", "针对逐笔成交的各类成交统计信息", 23293},
    {"风向", "主力风向标,Level2行情深度分析", 23294},
    {"即撤", "当前单笔数量最大的10笔买/卖撤单\r\n双击内容区放大,再次双击返回", 23295},
    {"总撤", "撤消买入/卖出委托累计数量最多的前10只股票\r\n双击内容区放大,再次双击返回", 23296},
    {"总委", "委托买入/卖出数量最多的前10只证券\r\n双击内容区放大,再次双击返回", 23297},
};
const tab_def kExtTabs[] = {
    {"扩展区", "关闭或打开扩展分析区", 23300},
    {"关联报价分析", "关联的个股和板块报价", 23301},
    {"主力轨迹图", "主力轨迹图,Level2行情深度分析", 23302},
    {"研究报告内参", "精选的研究报告内参", 23303},
};

// Gives null as long as there is no stock table.
security_record* StockRecord(int stock) { return g_StockTable ? g_StockTable->GetStockByIndex(stock) : nullptr; }

int HasL2(int stock) { return HasLevel2Data(StockRecord(stock)); }

}  // namespace

// Fills in missing parts for the two chart modes, so a mode with neither panel nor level-2 choice
// becomes mode | 0x101. Codes of other modes come back unchanged, as they have no panels.
int CompletePageCode(int code) {
  const int mode = PageModeOf(code);
  if (mode != PAGE_INTRADAY && mode != PAGE_ANALYSIS) return code;
  int panel = PanelOf(code), l2 = Level2Of(code);
  if (!panel) panel = 0x100;
  if (!l2) l2 = 1;
  return mode | panel | l2;
}

// Exchanges panel 0x100 (TICK_UNIT) and 0x300 (TICK2_UNIT) to suit the stock, and leaves a
// different panel as chosen. Moving up needs g_Tick2Priority to be 1; moving down does not,
// because panel 0x300 is not kept without level-2 data. With the priority set, mode | 0x102
// becomes mode | 0x302.
int AdjustPageCodeForLevel2(int code, int hasLevel2) {
  code = CompletePageCode(code);
  const int mode = PageModeOf(code);
  if (mode != PAGE_INTRADAY && mode != PAGE_ANALYSIS) return code;
  const int panel = PanelOf(code);
  if (hasLevel2 && panel == 0x100 && g_Tick2Priority == 1) return mode | 0x300 | Level2Of(code);
  if (!hasLevel2 && panel == 0x300) return mode | 0x100 | Level2Of(code);
  return code;
}

// On an unknown panel it returns false and leaves both outputs untouched; either pointer may be
// null. Panels 0x500 and 0x600 share ZST_UNIT and differ in style, and callers give 0x600 the main
// index instead of the stock.
bool PanelUnitOf(int panel, int* type, int* style) {
  int t = -1, s = 0;
  switch (panel) {
    case 0x100: t = TICK_UNIT; s = 301; break;
    case 0x200: t = FJB_UNIT; s = 401; break;
    case 0x300: t = TICK2_UNIT; s = 301; break;
    case 0x400: t = MMP_UNIT; s = 701; break;
    case 0x500: t = ZST_UNIT; s = 51; break;
    case 0x600: t = ZST_UNIT; s = 52; break;
    case 0x700: t = CDP_UNIT; break;
    case 0xA00: t = CB_UNIT; break;
    case 0xB00: t = BIGVOL_UNIT; break;
    case 0xC00: t = WEB_UNIT; break;
    default: return false;
  }
  if (type) *type = t;
  if (style) *style = s;
  return true;
}

// Choices count from 1, so entry 0 of the table is a filler; anything outside 1 to 8 gives -1,
// which callers take as no unit.
int Level2UnitOf(int choice) {
  static const int kUnits[9] = {-1, QUEUE_UNIT, TICKSTAT_UNIT, WTFB_UNIT, SCANCEL_UNIT, TCANCEL_UNIT, WTRANK_UNIT,
                                HYCJ_UNIT, ZLFXB_UNIT};
  return choice >= 1 && choice <= 8 ? kUnits[choice] : -1;
}

int PanelOfTab(int tab, bool intraday) {
  static const int kPanels[9] = {0x100, 0x200, 0x300, 0x400, 0x500, 0x600, 0x700, 0xB00, 0xC00};
  if (tab < 0 || tab > 8) return 0x100;
  // Tab 7 shows a different panel in each chart mode, so the table's entry for it is not used.
  // TabOfPanel maps both panels back to 7.
  if (tab == 7) return intraday ? 0xB00 : 0xA00;
  return kPanels[tab];
}

int TabOfPanel(int panel) {
  switch (panel) {
    case 0x100: return 0;
    case 0x200: return 1;
    case 0x300: return 2;
    case 0x400: return 3;
    case 0x500: return 4;
    case 0x600: return 5;
    case 0x700: return 6;
    case 0xA00: case 0xB00: return 7;
    case 0xC00: return 8;
    default: return 0;
  }
}

int Level2OfTab(int tab) {
  static const int kChoice[8] = {1, 3, 2, 8, 4, 5, 6, 7};
  return tab >= 0 && tab < 8 ? kChoice[tab] : 1;
}

// Searches Level2OfTab instead of holding a second table, so the two directions cannot disagree:
// choice 3 gives tab 1. An unknown choice selects tab 0.
int TabOfLevel2(int choice) {
  for (int t = 0; t < 8; ++t)
    if (Level2OfTab(t) == choice) return t;
  return 0;
}

// Pages through count items n at a time and wraps at both ends. With count 10 and n 4, forward
// runs 0, 4, 8, 0, and backward from 0 lands on 8, the start of the short last page. With count 8
// it lands on 4. An empty list or a step of 0 or less leaves pos alone.
int StepPosition(int pos, int n, int count, bool forward) {
  if (count <= 0 || n <= 0) return pos;
  if (forward) return pos + n < count ? pos + n : 0;
  if (pos - n >= 0) return pos - n;
  return count % n == 0 ? count - n : count - count % n;
}

void MultiGrid(int n, int* columns, int* rows) {
  int c = 2, r = 2;
  switch (n) {
    case 6: c = 3; r = 2; break;
    case 9: c = 3; r = 3; break;
    case 12: c = 4; r = 3; break;
    case 16: c = 4; r = 4; break;
    case 20: c = 5; r = 4; break;
    case 25: c = 5; r = 5; break;
    default: break;
  }
  *columns = c;
  *rows = r;
}

CComView::CComView(QWidget* parent) : CUnitHostView(parent) {
  ownerNo = 2;
  stockList.assign(6000, 0);
  listState.assign(12032, 0);
  const int found = g_StockTable ? g_StockTable->FindIndex(g_CurrentCode.c_str(), g_CurrentMarket) : -1;
  mainStock = (std::int16_t)(found >= 0 ? found : 14);
  quotePanelWanted = quotePanelShown = g_QuotePanelShown;
  int code = g_PinAssistPad == 1 ? 0x20101 : 0x20501;
  // A waiting chart command overrides the default page code. It is cleared even when it maps to no
  // page, so that it cannot affect the next page opened.
  if (g_PendingChartCommand != -1) {
    const int c = PageCodeForViewCommand(g_PendingChartCommand);
    if (c) {
      code = c;
      ApplyViewCommand(g_PendingChartCommand);
    }
    g_PendingChartCommand = -1;
  }
  // mainStock has to be set by now, because its level-2 data decides whether the tick panel is
  // exchanged.
  SetCodeParts(AdjustPageCodeForLevel2(code, HasL2(mainStock)));
  savedPageCode = pageCode;
}

CComView::~CComView() {
  for (auto& b : m_tabBars) b.reset();
  // The view leaves the registry before its units are deleted, so it cannot be found there with
  // its units gone.
  if (IViewRegistry* reg = GetViewRegistry()) reg->RemoveView(this);
  DeleteAllUnits();
  // BuildPage forces quotePanelShown to 0 on other page kinds; saving that would open the next
  // chart page with its quote panel hidden.
  if (IsChartPage()) g_QuotePanelShown = quotePanelShown;
}

bool CComView::IsKindOf(const char* shortName) const { return shortName && std::strcmp(shortName, "Com") == 0; }

// The remaining fields are derived from the completed code, so change pageCode through this
// method; assigning it alone would leave the mode, the panel and the selected tabs stale.
void CComView::SetCodeParts(int code) {
  pageCode = CompletePageCode(code);
  pageMode = PageModeOf(pageCode);
  panelCode = PanelOf(pageCode);
  l2Code = Level2Of(pageCode);
  panelTab = (std::int16_t)TabOfPanel(panelCode);
  l2Tab = (std::int16_t)TabOfLevel2(l2Code);
}

int CComView::ChartType() const {
  if (pageMode == PAGE_ANALYSIS || pageMode == PAGE_MULTI_ANALYSIS) return FXT_UNIT;
  return g_LightningMode ? TICKZST_UNIT : ZST_UNIT;
}

int CComView::ChartStyle() const { return pageMode == PAGE_ANALYSIS ? 100 : zstStyle; }

// Without a main index the stock stands in for it, so panel 0x600 still has something to chart.
int CComView::MainIndexOf(int stock) const {
  const int idx = GetMainIndexNo(stock);
  return idx >= 0 ? idx : stock;
}

// Replaces the unit in a slot, deleting the old one. Type, style and hidden flag go into the table
// before the factory runs, because the new unit receives a pointer to that table. The unit is told
// its stock here but has no size yet, so an Arrange has to follow. The slot stays null if the
// factory returns null.
void CComView::CreateUnit(int slot, int stockNo, int type, int style) {
  if (slot < 0 || slot >= kMaxUnits) return;
  delete table.units[slot];
  table.units[slot] = nullptr;
  table.unitTypes[slot] = (std::int16_t)type;
  table.unitStyles[slot] = (std::int16_t)style;
  table.unitHidden[slot] = 0;
  // Slot 1 is the quote panel on chart pages. The type test spares the multi pages, where slot 1
  // is an ordinary FXT_UNIT or ZST_UNIT cell.
  if (slot == 1 && (type == HQ_UNIT || type == LOWHQ_UNIT || type == CB_UNIT || type == BIGVOL_UNIT || type == WEB_UNIT))
    table.unitHidden[1] = quotePanelWanted == 0 ? 1 : 0;
  unit_create_info info;
  info.owner = this;
  info.pageCode = pageCode;
  info.unitTable = &table;
  info.unitIndex = slot;
  info.style = style;
  info.inMultiPeriod = multiPeriod ? 1 : 0;
  // The request is used up by the first TICK_UNIT created; the next one is an ordinary TICK_UNIT
  // again.
  if (type == TICK_UNIT && g_KlistRequest) {
    type = KLIST_UNIT;
    table.unitTypes[slot] = KLIST_UNIT;
    g_KlistRequest = 0;
  }
  // EXTAREA_UNIT is a placeholder that extTab resolves to a real type. The table has to hold the
  // resolved type, since BuildPage looks there for WEB_UNIT before setting its address.
  if (type == EXTAREA_UNIT) {
    switch (extTab) {
      case 1: type = ZLGJT_UNIT; break;
      case 2: type = WEB_UNIT; break;
      case 3: type = MULINFO_UNIT; break;
      default: type = GLHQ_UNIT; break;
    }
    table.unitTypes[slot] = (std::int16_t)type;
  }
  info.unitType = type;
  CUnit* u = CreateUnitOfType(type, &info, "");
  table.units[slot] = u;
  if (!u) return;
  u->ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)(std::uint16_t)stockNo, 0);
  // A new unit ends the zoom, except on pages that set keepZoom, as the multi pages do.
  if (!keepZoom) zoomedIn = 0;
  if (type == FXT_UNIT) {
    if (newChartPeriod != -1) u->ProcessMsg(UM_FXT_SET_PERIOD, (WPARAM)newChartPeriod, 0);
    // Formula numbers start at 301, so 303 selects entry 2 of g_OftenUseZb. The index goes to the
    // unit in slot 0 and the number is then cleared, whereas newChartPeriod stays in force for
    // later charts.
    if (newChartFormula != -1) {
      const int entry = newChartFormula - 301;
      if (g_CalcInterface && entry >= 0 && entry < g_OftenUseZbCount) {
        const long no = g_CalcInterface->GetIndexNo(0, g_OftenUseZb[entry].c_str());
        if (no >= 0 && table.units[0]) table.units[0]->ProcessMsg(UM_FXT_SET_INDEX, (WPARAM)no, 0);
      }
      newChartFormula = -1;
    }
  }
}

// Rebuilds the page from nothing out of the current code, stocks and settings. On chart pages
// slots are handed out in order of creation, so a role has no fixed slot: with a panel in place
// and neither seats nor wide unit, role 7 is slot 5 with the level-2 units and slot 3 without
// them. Look units up through m_role. A nonzero requestOnly makes the final Arrange ask for data
// instead of painting.
void CComView::BuildPage(int requestOnly) {
  DeleteAllUnits();
  for (int& r : m_role) r = -1;
  const int S = mainStock;
  security_record* sec = StockRecord(S);
  // Each chart mode has its own level-2 switch, and the wide layout applies only while level 2 is
  // shown.
  l2Shown = HasLevel2Data(sec) && (pageMode == PAGE_INTRADAY ? g_L2OnIntraday : g_L2OnAnalysis) ? 1 : 0;
  wideL2 = l2Shown && g_WideL2 ? 1 : 0;
  int n = 0;
  if (IsChartPage()) {
    auto add = [&](int role, int stock, int type, int style) {
      m_role[role] = n;
      CreateUnit(n, stock, type, style);
      ++n;
    };
    if (pageMode == PAGE_INTRADAY) add(0, S, g_LightningMode ? TICKZST_UNIT : ZST_UNIT, zstStyle);
    else add(0, S, FXT_UNIT, 100);
    add(1, S, l2Shown ? LOWHQ_UNIT : HQ_UNIT, 0);
    int type = 0, style = 0;
    if (PanelUnitOf(panelCode, &type, &style)) {
      add(2, panelCode == 0x600 ? MainIndexOf(S) : S, type, style);
      if (type == WEB_UNIT && PageServices().setWebUnitUrl) PageServices().setWebUnitUrl(table.units[m_role[2]], "", 1);
    }
    if (l2Shown && Level2UnitOf(l2Code) >= 0) {
      add(3, S, HQ10_UNIT, 0);
      add(4, S, Level2UnitOf(l2Code), 0);
    }
    if (wideL2) add(5, S, TV_UNIT, 0);
    // The seats and the extension area are left out when there is a second chart, which takes the
    // lower half of the main area.
    if (pageMode == PAGE_INTRADAY && secondStock == -1 && HasHkLevel2Data(sec)) add(6, S, SEAT_UNIT, 0);
    if (pageMode == PAGE_INTRADAY && g_HasRightE && secondStock == -1) {
      add(7, S, EXTAREA_UNIT, 0);
      if (table.unitTypes[m_role[7]] == WEB_UNIT && PageServices().setWebUnitUrl)
        PageServices().setWebUnitUrl(table.units[m_role[7]], kResearchReportUrl, 1);
    }
    // The second chart copies type and style from slot 0, so that slot must already be filled.
    // Adding it last makes its slot n - 1.
    if (secondStock != -1) add(8, secondStock, table.unitTypes[0], table.unitStyles[0]);
    secondSlot = (std::int16_t)(n - 1);
    if (secondStock == -1) secondSlot = (std::int16_t)n;   // no second chart: past the last slot
  } else if (IsTablePage()) {
    static const int kTable[4][2] = {{TICK_UNIT, 300}, {FJB_UNIT, 400}, {TICK2_UNIT, 300}, {MMP_UNIT, 700}};
    // The table modes lie 0x10000 apart, starting at PAGE_TICKS and in the order of kTable:
    // PAGE_TICKS + 0x20000 gives k = 2, TICK2_UNIT.
    const int k = (pageMode - PAGE_TICKS) >> 16;
    m_role[0] = 0;
    CreateUnit(0, S, kTable[k][0], kTable[k][1]);
    n = 1;
    secondSlot = 1;
  } else if (pageMode == PAGE_MULTI_ANALYSIS && multiPeriod) {
    for (int i = 0; i < 6; ++i) {
      CreateUnit(i, S, FXT_UNIT, 101);
      if (table.units[i]) {
        // Six neighbouring periods are shown out of a ring of eight: periodBase 6 gives the cells
        // periods 5, 6, 7, 0, 1, 2. Sending this after CreateUnit overrides a newChartPeriod set
        // there.
        table.units[i]->ProcessMsg(UM_FXT_SET_PERIOD, (WPARAM)g_MultiPeriods[(i + periodBase) % 8], 0);
        table.units[i]->ProcessMsg(UM_UNIT_SET_SELECTED, i == periodSel ? 1 : 0, 0);
      }
    }
    n = 6;
    m_role[0] = 0;
    secondSlot = 6;
  } else if (IsMultiPage()) {
    const int cells = std::clamp(g_MultiNum, 1, 25);
    for (int i = 0; i < cells; ++i) {
      // Cells beyond the stock list are still created, with stock -1, which CreateUnit passes on
      // as 0xFFFF.
      const int stock = i < multiCount ? multiStocks[i] : -1;
      CreateUnit(i, stock, pageMode == PAGE_MULTI_INTRADAY ? ZST_UNIT : FXT_UNIT,
                 pageMode == PAGE_MULTI_INTRADAY ? 50 : 101);
      if (table.units[i]) table.units[i]->ProcessMsg(UM_UNIT_SET_SELECTED, i == multiSel ? 1 : 0, 0);
    }
    n = cells;
    m_role[0] = 0;
    secondSlot = (std::int16_t)n;
    // Set after the loop, because CreateUnit clears zoomedIn while keepZoom is 0.
    zoomedIn = keepZoom = 1;
  }
  // The count must be stored before Arrange, which loops over it on multi pages.
  table.unitCount = (std::int16_t)n;
  quotePanelShown = IsChartPage() ? quotePanelWanted : 0;
  if (IsChartPage() && m_role[1] >= 0) table.unitHidden[m_role[1]] = quotePanelShown ? 0 : 1;
  Arrange(requestOnly ? 2 : 1, S);
  UpdateTitleAndHistory();
}

void CComView::TellPageKind() {
  int kind = 4;
  if (pageMode == PAGE_INTRADAY) kind = 1;
  else if (pageMode == PAGE_ANALYSIS) kind = 2;
  else if (pageMode == PAGE_MULTI_INTRADAY || pageMode == PAGE_MULTI_ANALYSIS) kind = 3;
  PageToolbarSet(kind);
}

// Handles the widest change first: a new mode swaps the chart or rebuilds the page, a new panel or
// relayoutL2 replaces side units, and a new level-2 choice replaces role 4. An unchanged code does
// nothing unless relayoutL2 is set.
void CComView::SetPageCode(int code, int relayoutL2, int hasL2Data) {
  code = CompletePageCode(code);
  if (code == pageCode && !relayoutL2) return;
  SetCursor(LoadCursor(IDC_ARROW));
  if (relayoutL2) {
    security_record* sec = StockRecord(mainStock);
    (void)hasL2Data;
    l2Shown = HasLevel2Data(sec) && (PageModeOf(code) == PAGE_INTRADAY ? g_L2OnIntraday : g_L2OnAnalysis) ? 1 : 0;
    wideL2 = l2Shown && g_WideL2 ? 1 : 0;
  }
  savedPageCode = pageCode;
  const int oldMode = pageMode, oldPanel = panelCode, oldL2 = l2Code;
  // The live flag tells whether the quote panel is open now. It has to be read before SetCodeParts
  // changes the mode and BuildPage resets m_role and the units.
  if (IsChartPage() && m_role[1] >= 0 && table.units[m_role[1]]) quotePanelWanted = table.unitHidden[m_role[1]] ? 0 : 1;
  quotePanelShown = quotePanelWanted;
  SetCodeParts(code);
  if (pageMode != oldMode) {
    // Only the chart changes, unless the intraday page has units of its own
    // (the broker seats of a Hong Kong stock, the extension area).
    const bool ownUnits = secondStock == -1 && (HasHkLevel2Data(StockRecord(mainStock)) || g_HasRightE);
    const bool chartSwap = oldPanel == panelCode && !relayoutL2 && !ownUnits &&
                           ((oldMode == PAGE_INTRADAY && pageMode == PAGE_ANALYSIS) ||
                            (oldMode == PAGE_ANALYSIS && pageMode == PAGE_INTRADAY)) &&
                           m_role[0] >= 0;
    // A swap keeps the side units and starts no new request round, so answers still on their way
    // to them remain valid. A second chart is swapped too, to keep both charts the same type.
    if (chartSwap) {
      const int type = pageMode == PAGE_INTRADAY ? (g_LightningMode ? TICKZST_UNIT : ZST_UNIT) : FXT_UNIT;
      const int style = pageMode == PAGE_INTRADAY ? zstStyle : 100;
      CreateUnit(m_role[0], mainStock, type, style);
      if (secondStock != -1 && m_role[8] >= 0) CreateUnit(m_role[8], secondStock, type, style);
      Arrange(1, mainStock);
    } else {
      // The round changes before the new units exist, so their requests belong to it and late
      // answers for the deleted units are ignored.
      NewRequestRound();
      BuildPage(0);
    }
    TellPageKind();
  } else if (panelCode != oldPanel || relayoutL2) {
    // Must be read before the new round begins, as that round discards the answers still awaited.
    const bool lost = RequestsOutstanding();
    NewRequestRound();
    if (relayoutL2 && m_role[1] >= 0) CreateUnit(m_role[1], mainStock, l2Shown ? LOWHQ_UNIT : HQ_UNIT, 0);
    int type = 0, style = 0;
    if (m_role[2] >= 0 && PanelUnitOf(panelCode, &type, &style))
      CreateUnit(m_role[2], panelCode == 0x600 ? MainIndexOf(mainStock) : mainStock, type, style);
    // With relayoutL2 the new units get neither size nor request here; they wait until the page is
    // arranged again. Otherwise just the new panel asks for data, and the rest repaint what they
    // hold unless their answers were lost.
    if (!relayoutL2) {
      SendToUnit(m_role[2], UM_UNIT_REQUEST);
      Arrange(0, mainStock);
      if (lost) RequestAgainBut(m_role[2]);
    }
  } else if (l2Code != oldL2) {
    const bool lost = RequestsOutstanding();
    NewRequestRound();
    if (m_role[4] >= 0 && Level2UnitOf(l2Code) >= 0) CreateUnit(m_role[4], mainStock, Level2UnitOf(l2Code), 0);
    Arrange(0, mainStock);
    SendToUnit(m_role[4], UM_UNIT_REQUEST);
    if (lost) RequestAgainBut(m_role[4]);
  }
}

// A tab switched while the page's requests were still under way (a page
// just opened): the new round ignores their answers, so the other units
// ask again, the quote panel first.
void CComView::RequestAgainBut(int slot) {
  if (m_role[1] >= 0 && m_role[1] != slot) SendToUnit(m_role[1], WM_PAINT, 1, 0);
  for (int i = 0; i < table.unitCount && table.units[i]; ++i)
    if (i != slot && i != m_role[1]) table.units[i]->ProcessMsg(WM_PAINT, 1, 0);
}

// ---- geometry ----

int CComView::SideX(int w) const {
  const int W = RectWidth(pageRect);
  return g_PanelsLeft ? 0 : W - w;
}

// The page without a side strip of width w, which may lie on either side. The 18 pixels cut from
// the foot make room for the extension tab bar. The clamps keep a page narrower than the strip
// from giving a negative size.
RECT CComView::MainArea(int w, bool cutExtBar) const {
  const int W = RectWidth(pageRect), H = RectHeight(pageRect);
  RECT r;
  if (g_PanelsLeft) SetRect(&r, std::min(w, W), 0, W, H);
  else SetRect(&r, 0, 0, std::max(0, W - w), H);
  if (cutExtBar && pageMode == PAGE_INTRADAY && g_HasRightE) r.bottom = std::max(0, r.bottom - 18);
  return r;
}

// Mode 0 paints, 1 paints with wParam 1, 2 sends a request and 3 only sets the size. An empty
// rectangle with mode 3 is how the layouts put away a unit without deleting it.
void CComView::PlaceUnit(int slot, const RECT& r, int mode) {
  if (slot < 0 || slot >= kMaxUnits || !table.units[slot]) return;
  table.unitRects[slot] = r;
  CUnit* u = table.units[slot];
  const int w = std::max(0, RectWidth(r)), h = std::max(0, RectHeight(r));
  // This WM_SIZE carries the origin in wParam and the size in lParam, unlike the standard message,
  // whose wParam is the kind of resize.
  u->ProcessMsg(WM_SIZE, MAKEWPARAM((unsigned)r.left, (unsigned)r.top), MAKELPARAM((unsigned)w, (unsigned)h));
  if (mode == 0 || mode == 1) u->ProcessMsg(WM_PAINT, mode == 1 ? 1 : 0, 0);
  else if (mode == 2) u->ProcessMsg(UM_UNIT_REQUEST, 0, 0);
}

void CComView::PlaceChartPage(int mode) {
  const int W = RectWidth(pageRect), H = RectHeight(pageRect);
  const int SW = g_FixedWidth, LW = g_L2PanelWidth;
  const RECT empty{};
  const bool hidden = m_role[1] >= 0 && table.unitHidden[m_role[1]] == 1;
  int w = 0;
  if (hidden) {
    w = 0;
    // With the quote panel hidden the whole side strip goes, and w = 0 leaves the full width to
    // the chart.
    for (int role = 1; role <= 5; ++role) PlaceUnit(m_role[role], empty, 3);
  } else if (wideL2) {
    // One unit covers the width of both side columns; the four units it replaces stay alive with
    // no area.
    w = SW + LW;
    for (int role = 1; role <= 4; ++role) PlaceUnit(m_role[role], empty, 3);
    PlaceUnit(m_role[5], RECT{SideX(w), 0, SideX(w) + w, H}, mode);
  } else {
    w = l2Shown ? SW + LW : SW;
    const int x = SideX(SW);
    // The quote unit gets 240 pixels beside level 2 and 399 without it; the panel below takes the
    // rest down to the tab bar. At H = 700 that is 240 to 682, or 399 to 682.
    const int limit = l2Shown ? 240 : 399;
    // These panels need the full height of the column, so they displace the quote unit.
    if (panelCode == 0xA00 || panelCode == 0xB00 || panelCode == 0xC00) {
      PlaceUnit(m_role[1], empty, 3);
      PlaceUnit(m_role[2], RECT{x, 0, x + SW, std::max(0, H - 18)}, mode);
    } else {
      PlaceUnit(m_role[1], RECT{x, 0, x + SW, std::min(H, limit)}, mode);
      const int top = H > limit ? limit : H;
      // A page too low for both keeps the quote unit: at H = 410 the panel would run from 399 to
      // 392, so it gets no area.
      if (H - 18 > top) PlaceUnit(m_role[2], RECT{x, top, x + SW, H - 18}, mode);
      else PlaceUnit(m_role[2], empty, 3);
    }
    if (l2Shown) {
      const int lx = g_PanelsLeft ? SW : W - SW - LW;
      RECT r3, r4;
      // Exchanges the two level-2 units vertically. At H = 900 role 4 takes 0 to 481 and role 3
      // takes 481 to 882; otherwise role 3 takes 0 to 399 and role 4 takes 399 to 882.
      if (g_Hq10Bottom) {
        SetRect(&r4, lx, 0, lx + LW, std::max(0, H - 419));
        SetRect(&r3, lx, std::max(0, H - 419), lx + LW, std::max(0, H - 18));
      } else {
        SetRect(&r3, lx, 0, lx + LW, std::min(H, 399));
        if (H < 400) SetRect(&r4, lx, H, lx + LW, H);
        else SetRect(&r4, lx, 399, lx + LW, std::max(399, H - 18));
      }
      PlaceUnit(m_role[3], r3, mode);
      PlaceUnit(m_role[4], r4, mode);
    } else {
      PlaceUnit(m_role[3], empty, 3);
      PlaceUnit(m_role[4], empty, 3);
    }
    PlaceUnit(m_role[5], empty, 3);
  }
  RECT main = MainArea(w, true);
  // Two charts share the main area in halves, and roles 6 and 7 get no room, so the stacking below
  // is skipped.
  if (secondStock != -1 && m_role[8] >= 0) {
    const int mid = main.top + RectHeight(main) / 2;
    PlaceUnit(m_role[0], RECT{main.left, main.top, main.right, mid}, mode);
    RECT lower{main.left, mid, main.right, main.bottom};
    PlaceUnit(m_role[8], lower, IsRectEmpty(&lower) ? 3 : mode);
    PlaceUnit(m_role[6], empty, 3);
    PlaceUnit(m_role[7], empty, 3);
    return;
  }
  if (pageMode == PAGE_INTRADAY) {
    // The strips stack upward from the foot and the chart keeps what is left. With a main area of
    // 0 to 682, the extension open and a page at least 1000 wide, the extension takes 420 to 682,
    // the seats 320 to 420 and the chart 0 to 320.
    int bottom = main.bottom;
    RECT ext{}, hk{};
    if (extOpen && m_role[7] >= 0) {
      SetRect(&ext, main.left, std::max(main.top, bottom - 262), main.right, bottom);
      bottom = ext.top;
    }
    if (m_role[6] >= 0) {
      const int strip = W <= 999 ? 136 : 100;
      SetRect(&hk, main.left, std::max(main.top, bottom - strip), main.right, bottom);
      bottom = hk.top;
    }
    PlaceUnit(m_role[6], hk, IsRectEmpty(&hk) ? 3 : mode);
    PlaceUnit(m_role[7], ext, IsRectEmpty(&ext) ? 3 : mode);
    main.bottom = bottom;
  }
  PlaceUnit(m_role[0], main, mode);
}

// Chooses the layout for the page kind, passes mode on to PlaceUnit, and places the tab bars last.
void CComView::Arrange(int mode, int stock) {
  (void)stock;
  const int W = RectWidth(pageRect), H = RectHeight(pageRect);
  if (IsChartPage()) {
    PlaceChartPage(mode);
  } else if (IsTablePage()) {
    PlaceUnit(0, RECT{0, 0, W, H}, mode);
  } else if (pageMode == PAGE_MULTI_ANALYSIS && multiPeriod) {
    const int cw = W / 3, ch = H / 2;
    for (int i = 0; i < 6; ++i) {
      const int c = i % 3, r = i / 3;
      RECT cell{c * cw, r * ch, c == 2 ? W : (c + 1) * cw, r == 1 ? H : (r + 1) * ch};
      PlaceUnit(i, cell, mode);
    }
  } else if (IsMultiPage()) {
    int cols = 2, rows = 2;
    MultiGrid(g_MultiNum, &cols, &rows);
    const int cw = W / cols, ch = H / rows;
    for (int i = 0; i < table.unitCount; ++i) {
      const int r = i / cols, c = i % cols;
      // The last column and row absorb the remainder of the division: 1000 pixels in 3 columns
      // give 333, 333 and 334, leaving no uncovered edge.
      RECT cell{c * cw, r * ch, c == cols - 1 ? W : (c + 1) * cw, r == rows - 1 ? H : (r + 1) * ch};
      PlaceUnit(i, cell, mode);
    }
  }
  PlaceTabBars();
}

void CComView::PlaceTabBars() {
  const int W = RectWidth(pageRect), H = RectHeight(pageRect);
  const int SW = g_FixedWidth, LW = g_L2PanelWidth;
  const bool panelShown = m_role[1] >= 0 && table.unitHidden[m_role[1]] != 1;
  // An empty rectangle hides the bar. Colours are sent again at each placement, so a changed
  // colour table takes effect with the next layout.
  auto place = [&](CSwitchEx* bar, const RECT& r) {
    if (!bar) return;
    if (IsRectEmpty(&r)) {
      bar->SetWindowPos(nullptr, 0, 0, 0, 0, 0);
      bar->ShowWindow(SW_HIDE);
      return;
    }
    bar->SetColorsAndFont(g_Colors[0], g_Colors[1], g_Colors[0], g_Colors[1], g_Colors[1], g_Colors[9], g_Colors[3],
                          g_Colors[7], g_Colors[9], 12, "宋体");
    bar->SetWindowPos(nullptr, r.left, r.top, RectWidth(r), RectHeight(r), 0);
    bar->ShowWindow(SW_SHOW);
  };
  // Bar 196 along the foot of the intraday chart's area.
  RECT ext{};
  if (pageMode == PAGE_INTRADAY && g_HasRightE) {
    int width = panelShown ? W - SW - (l2Shown ? LW : 0) : W;
    const int x = panelShown && g_PanelsLeft ? W - width : 0;
    // The taller bar reaches one pixel below the foot of the page, since its top stays at H - 18.
    const int h = (extOpen == 0 && g_LightningMode == 0) ? 19 : 18;
    SetRect(&ext, x, H - 18, x + std::max(0, width), H - 18 + h);
  }
  place(TabBar(2), ext);
  // Tab 0 opens and closes the area, so the content tabs start at 1: extTab 0 selects tab 1. A
  // closed area selects none.
  if (TabBar(2)) TabBar(2)->SetCurSel(extOpen ? extTab + 1 : CSwitchEx::kNoSelection);
  RECT side{}, l2{};
  // The side bars disappear with the quote panel, in the wide layout, which has no panels to
  // switch, and on pages lower than 240 pixels.
  if (IsChartPage() && panelShown && H >= 240 && !wideL2) {
    const int x = SideX(SW);
    SetRect(&side, x, H - 18, x + SW, H);
    if (l2Shown) {
      const int lx = g_PanelsLeft ? SW : W - SW - LW;
      SetRect(&l2, lx, H - 18, lx + LW, H);
    }
  }
  if (CSwitchEx* b = TabBar(0)) {
    const bool intraday = pageMode == PAGE_INTRADAY;
    // Tab 7 follows the mode just as PanelOfTab does: panel 0xB00 on the intraday page, 0xA00 on
    // the analysis page.
    b->SetItemText(7, intraday ? "主" : "筹", intraday ? "主力监控精灵" : "移动筹码分布");
    b->SetCurSel(panelTab);
  }
  if (CSwitchEx* b = TabBar(1)) b->SetCurSel(l2Tab);
  place(TabBar(0), side);
  place(TabBar(1), l2);
}

int CComView::OnCreate() {
  const HWND self = GetSafeHwnd();
  for (int i = 0; i < 3; ++i) {
    m_tabBars[i] = std::make_unique<CSwitchEx>(self, this);
    m_tabBars[i]->SetStyle(1);
    // Returning -1 from the creation handler makes Windows abandon the page's window.
    if (!m_tabBars[i]->Create(WS_CHILD | WS_VISIBLE, RECT{}, this, kSideBarId + (UINT)i)) return -1;
  }
  int k = 0;
  for (const tab_def& t : kSideTabs) m_tabBars[0]->InsertItemWithTip(k++, t.text, t.tip, WM_COMMAND, (int)t.command, 0, 0, 0);
  k = 0;
  for (const tab_def& t : kL2Tabs) m_tabBars[1]->InsertItemWithTip(k++, t.text, t.tip, WM_COMMAND, (int)t.command, 0, 0, 0);
  if (g_HasRightE) m_tabBars[1]->SetItemColor(3, g_Colors[7]);
  k = 0;
  for (const tab_def& t : kExtTabs) m_tabBars[2]->InsertItemWithTip(k++, t.text, t.tip, WM_COMMAND, (int)t.command, 0, 0, 0);
  for (int i = 1; i < 4; ++i) m_tabBars[2]->SetItemColor(i, g_Colors[7]);
  return 0;
}

void CComView::OnSize(int cx, int cy) {
  SetRect(&pageRect, 0, 0, cx, cy);
  // A zero size leaves the units' last rectangles alone. Mode 3 only resizes; painting is left to
  // OnDraw.
  if (cx > 0 && cy > 0) {
    Arrange(3, mainStock);
    PlaceTabBars();
  }
}

void CComView::OnDraw() {
  // Hot areas from the previous drawing go before the units paint, so they do not outlive it.
  if (g_MarkTips) g_MarkTips->RemoveHotAreas(this);
  SendToAllUnits(WM_PAINT, 0, 0);
}

int CComView::GetActiveStock() {
  // Tested before the general multi-page case, because the six cells of a multi-period page show
  // one stock and multiStocks does not apply.
  if (pageMode == PAGE_MULTI_ANALYSIS && multiPeriod) return mainStock;
  if (IsMultiPage()) return multiSel >= 0 && multiSel < multiCount ? multiStocks[multiSel] : mainStock;
  // The test for m_role[8] >= 0 matters because an absent role is -1, which an activeUnit of -1
  // would match.
  if (secondStock != -1 && activeUnit == m_role[8] && m_role[8] >= 0) return secondStock;
  return mainStock;
}

void CComView::OnInitialUpdate() {
  CUnitHostView::OnInitialUpdate();
  if (IViewRegistry* reg = GetViewRegistry()) reg->AddView("组合图", this);
  RECT rc;
  GetClientRect(&rc);
  // BuildPage ends in Arrange, which works from pageRect, so the client size must be stored first.
  pageRect = rc;
  BuildPage(1);
}
