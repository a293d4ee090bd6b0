// The comprehensive screening dialog.
#include "formula/composite_xg_dlg.h"

#include "controls/control_helpers_ui.h"
#include "common/text_util.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>

#include "common/app_msgbox.h"
#include "common/calc_engine.h"
#include "common/code_rules.h"
#include "common/format.h"
#include "common/globals.h"
#include "common/trading_time.h"
#include "common/view_switch.h"
#include "controls/input_text_dlg.h"
#include "data/block.h"
#include "formula/condition_scheme.h"
#include "formula/index_note_dlg.h"
#include "formula/screen_runner.h"
#include "formula/xg_scheme_file_dlg.h"
#include "net/batch_requester.h"
#include "platform/core/gbk.h"
#include "platform/core/message.h"
#include "common/state/main_window.h"

// Lets the user collect conditions from a tree of formulas and data items and runs them over a
// chosen scope of securities. A selected node sets m_kind and m_index, which decide the controls
// shown and how OnAdd builds the condition. The engine's conditions and the visible list share
// their positions, so both must change together. A run disables most editing controls, pumps
// messages while it polls, and stops once OnCancel clears m_running; a completed run passes its
// results to SaveXgResults. This table supplies the data items, and its empty caption ends every
// walk over it.
const composite_xg_item g_CompositeXgItems[] = {
    {"总股本", 0, 0, "万股"}, {"流通股本", 1, 0, "万股"}, {"B股/A股", 4, 0, "万股"}, {"H股", 5, 0, "万股"},
    {"AB股总市值", 7, 0, "万元"}, {"流通值", 8, 0, "万元"}, {"总资产", 9, 0, "万元"}, {"流动资产", 10, 0, "万元"},
    {"无形资产", 11, 0, "万元"}, {"长期投资", 12, 0, "万元"}, {"流动负债", 13, 0, "万元"}, {"长期负债", 14, 0, "万元"},
    {"资本公积金", 15, 0, "万元"}, {"应收帐款", 16, 0, "万元"}, {"营业利润", 17, 0, "万元"},
    {"投资收益", 18, 0, "万元"}, {"经营现金流量", 19, 0, "万元"}, {"总现金流量", 20, 0, "万元"},
    {"存货", 21, 0, "万元"}, {"净利润", 22, 0, "万元"}, {"未分配利润", 23, 0, "万元"},
    {"净资产(股东权益)", 24, 0, "万元"}, {"每股净资产", 25, 0, "元"}, {"每股公积金", 26, 0, "元"},
    {"每股未分配", 27, 0, "元"}, {"每股收益", 28, 0, "元"}, {"股东权益比", 29, 0, "%"}, {"资本公积金", 30, 0, "万元"},
    {"主营收入", 31, 0, "万元"}, {"利润总额", 32, 0, "万元"}, {"税后利润", 33, 0, "万元"}, {"净资产收益率", 34, 0, "%"},
    {"现价", 40, 1, "元"}, {"最高", 41, 1, "元"}, {"最低", 42, 1, "元"}, {"今开", 43, 1, "元"}, {"昨收", 44, 1, "元"},
    {"总量", 45, 1, "手"}, {"总金额", 46, 1, "元"}, {"涨幅", 47, 1, "%"}, {"振幅", 48, 1, "%"},
    {"市盈(动)", 49, 1, "倍"}, {"换手率", 50, 1, "%"}, {"量比", 51, 1, "倍"},
    {"上市天数", 60, 2, ""}, {"KDJ中的J值", 61, 2, ""}, {"RSI指标值", 62, 2, ""}, {"DMI中的ADX值", 63, 2, ""},
    {"WR指标", 64, 2, ""}, {"VR指标值", 65, 2, ""},
    {"", 0, 0, ""},
};

const char* XgOperatorName(int op) {
  // The position is the operator number stored in a condition, and the dialog tests ranges of it:
  // 3 to 5 rank and take a whole number, 8 to 11 take no value. Reordering the names would change
  // the meaning of those tests.
  static const char* const k[12] = {"等于", "大于",  "小于", "排名为", "排名前", "排名后",
                                    "上穿", "下破", "上涨", "下跌",  "上拐",  "下拐"};
  return op >= 0 && op < 12 ? k[op] : "";
}

namespace {

constexpr UINT kModelessClosed = 167;
const char* const kPrices[4] = {"最高价", "开盘价", "最低价", "收盘价"};

// The static inside the function is created on first use, so the check can be set before any
// dialog exists; all dialogs then share it.
std::function<int(CWnd*, int)>& LocalDataCheck() {
  static std::function<int(CWnd*, int)> f;
  return f;
}
std::function<bool(std::string*)>& NameQuestion() {
  static std::function<bool(std::string*)> f;
  return f;
}

std::string Gbk(const char* s, std::size_t n) { return GbkToUtf8(std::string(s, strnlen(s, n))); }


// Looks up by code because captions are not unique: codes 15 and 30 carry the same one. An
// unlisted code gives null.
const composite_xg_item* FindItem(int code) {
  for (const composite_xg_item* it = g_CompositeXgItems; it->caption[0]; ++it)
    if (it->code == code) return it;
  return nullptr;
}

// YYYYMMDD some days before another.
int DaysBefore(int yyyymmdd, int days) {
  std::tm t{};
  t.tm_year = yyyymmdd / 10000 - 1900;
  t.tm_mon = yyyymmdd / 100 % 100 - 1;
  // The day may fall to zero or far below, and mktime carries it into earlier months and years:
  // one day before 20240301 is day 0 of March, which becomes 20240229.
  t.tm_mday = yyyymmdd % 100 - days;
  // Noon leaves room on both sides, so a clock change of an hour cannot move the result to another
  // date.
  t.tm_hour = 12;
  std::mktime(&t);
  return (t.tm_year + 1900) * 10000 + (t.tm_mon + 1) * 100 + t.tm_mday;
}

// Packs the index into the upper 16 bits and the kind into the lower 16, so kind 1 with index 2 is
// 0x00020001. OnTreeSelect unpacks it, and an index above 65535 would not fit.
std::uintptr_t NodeData(int kind, int index) { return (std::uintptr_t)(((std::uint32_t)index << 16) | ((std::uint32_t)kind & 0xFFFF)); }

// The tree's three icons: a condition (a sheet with a curve), a folder, a
// group (a closed book).
QImage TreeIcons() {
  QImage strip(48, 16, QImage::Format_RGB32);
  // The fill must be the mask colour given to m_images when the strip is added.
  strip.fill(QColor(255, 0, 255));
  QPainter p(&strip);
  p.setPen(QColor(0, 0, 128));
  p.setBrush(QColor(200, 220, 255));
  p.drawRect(2, 1, 11, 13);
  p.setPen(QColor(192, 0, 0));
  p.drawLine(4, 11, 7, 6);
  p.drawLine(7, 6, 11, 9);
  p.setPen(QColor(128, 96, 0));
  p.setBrush(QColor(240, 200, 80));
  p.drawRect(17, 4, 13, 9);
  p.drawRect(17, 2, 5, 2);
  p.setPen(QColor(0, 64, 0));
  p.setBrush(QColor(40, 160, 60));
  p.drawRect(35, 1, 10, 13);
  p.setPen(QColor(255, 255, 255));
  p.drawLine(37, 3, 37, 12);
  return strip;
}

}  // namespace

// The check receives the dialog and a number chosen by the period; an answer of 0 calls the run
// off before anything has changed.
void CCompositeXgDlg::SetLocalDataCheck(std::function<int(CWnd*, int)> check) { LocalDataCheck() = std::move(check); }
// When set, this question replaces the input dialog in OnSave; it edits the proposed name in place
// and returns false to cancel.
void CCompositeXgDlg::SetNameQuestion(std::function<bool(std::string*)> ask) { NameQuestion() = std::move(ask); }

CCompositeXgDlg::CCompositeXgDlg(CWnd* parent) : CDialog(IDD, parent) { SetInitialSize(640, 470); }
CCompositeXgDlg::~CCompositeXgDlg() = default;

// An id not listed here, IDCANCEL among them, gives the close button.
CButton& CCompositeXgDlg::Button(UINT id) {
  switch (id) {
    case IDC_NOTE: return m_note;
    case IDC_ADD: return m_add;
    case IDC_DELETE: return m_delete;
    case IDC_LOAD: return m_load;
    case IDC_SAVE: return m_save;
    case IDC_AND: return m_and;
    case IDC_OR: return m_or;
    case IDC_SCOPE: return m_scopeBtn;
    case IDC_EXACT: return m_exact;
    case IDC_TO_BLOCK: return m_toBlock;
    case IDC_RUN: return m_run;
    default: return m_close;
  }
}

BOOL CCompositeXgDlg::OnInitDialog() {
  SetWindowText("综合选股");
  const DWORD child = WS_CHILD | WS_VISIBLE, tab = child | WS_TABSTOP;
  m_tabs.Create(tab, RECT{8, 8, 300, 30}, this, IDC_TABS);
  m_tree.Create(tab | WS_BORDER | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS,
                RECT{8, 32, 300, 250}, this, IDC_TREE);
  m_images.Create(16, 16);
  m_images.Add(TreeIcons(), RGB(255, 0, 255));
  m_tree.SetImageList(&m_images, 0);
  m_note.Create("用法注释", tab, RECT{8, 254, 88, 278}, this, IDC_NOTE);
  m_date.Create(tab | DTS_SHORTDATEFORMAT, RECT{160, 254, 300, 276}, this, IDC_DATE);
  m_paramBox.Create("", child | BS_GROUPBOX, RECT{8, 282, 300, 380}, this, IDC_PARAM_BOX);
  // The panel: the box shrunk by 4 on each side and moved down by 10.
  m_panel.CreatePanel(this, RECT{8 + 4, 282 + 4 + 10, 300 - 4, 380 - 4 + 10}, kPanelId);
  m_panel.HideParamControls();
  m_panel.ShowWindow(SW_HIDE);
  m_left.Create(tab | CBS_DROPDOWNLIST | WS_VSCROLL, RECT{12, 352, 100, 500}, this, IDC_LEFT);
  m_operator.Create(tab | CBS_DROPDOWNLIST | WS_VSCROLL, RECT{104, 352, 180, 500}, this, IDC_OPERATOR);
  m_value.Create(tab | CBS_DROPDOWN | WS_VSCROLL, RECT{184, 352, 260, 500}, this, IDC_VALUE);
  m_unit.Create("", child, RECT{262, 354, 300, 372}, this, IDC_UNIT);
  m_conditions.Create(tab | WS_BORDER | WS_VSCROLL | WS_HSCROLL, RECT{310, 8, 632, 220}, this, IDC_LIST);
  m_add.Create("加入条件", tab, RECT{310, 226, 390, 250}, this, IDC_ADD);
  m_delete.Create("删除条件", tab, RECT{396, 226, 476, 250}, this, IDC_DELETE);
  m_load.Create("引入方案", tab, RECT{310, 254, 390, 278}, this, IDC_LOAD);
  m_save.Create("保存方案", tab, RECT{396, 254, 476, 278}, this, IDC_SAVE);
  m_and.Create("全部条件相与", tab | BS_AUTORADIOBUTTON, RECT{484, 228, 632, 246}, this, IDC_AND);
  m_or.Create("全部条件相或", tab | BS_AUTORADIOBUTTON, RECT{484, 256, 632, 274}, this, IDC_OR);
  m_periodLabel.Create("选股周期：", child, RECT{310, 288, 380, 306}, this);
  m_periods.Create(tab | CBS_DROPDOWNLIST | WS_VSCROLL, RECT{382, 284, 476, 480}, this, IDC_PERIOD);
  m_exact.Create("精确复权", tab | BS_AUTOCHECKBOX, RECT{484, 286, 632, 304}, this, IDC_EXACT);
  m_exact.SetCheck(BST_CHECKED);
  m_scopeText.Create("", child, RECT{310, 314, 540, 332}, this, IDC_SCOPE_TEXT);
  m_scopeBtn.Create("改变范围", tab, RECT{552, 310, 632, 334}, this, IDC_SCOPE);
  m_countLabel.Create("股票数", child, RECT{8, 390, 60, 408}, this);
  m_count.Create("", child, RECT{62, 390, 160, 408}, this, IDC_COUNT);
  m_selectedLabel.Create("选中数", child, RECT{170, 390, 222, 408}, this);
  m_selected.Create("", child, RECT{224, 390, 330, 408}, this, IDC_SELECTED);
  m_progress.Create(child, RECT{8, 412, 632, 426}, this, IDC_PROGRESS);
  m_status.Create("", child, RECT{8, 430, 400, 448}, this, IDC_STATUS);
  m_toBlock.Create("选股入板块", tab, RECT{380, 438, 460, 464}, this, IDC_TO_BLOCK);
  m_run.Create("执行选股", tab, RECT{466, 438, 546, 464}, this, IDC_RUN);
  m_close.Create("关闭", tab, RECT{552, 438, 632, 464}, this, IDCANCEL);

  const std::time_t now = std::time(nullptr);
  SetDateRangeToday(&m_date);
  m_date.EnableWindow(FALSE);
  m_status.SetTextColor(RGB(240, 0, 0)).SetText("选股在下载的本地数据中进行,请确保数据完整.");
  m_periods.SetItemHeight(0, 16);
  m_scope = DefaultXgScope();
  ShowScope();
  m_left.ShowWindow(SW_HIDE);
  m_operator.ShowWindow(SW_HIDE);
  m_value.ShowWindow(SW_HIDE);
  for (const char* t : {" 条件组 ", "全部条件 ", "系统条件 ", "用户条件 "}) m_tabs.InsertItem(m_tabs.GetItemCount(), t);
  m_tabs.SetCurSel(0);
  m_engine = std::make_unique<CXgEngine>();
  BuildTree(0);
  for (int i = 0; i < 12; ++i) m_periods.AddString(XgPeriodName(i));
  // The position in this box is the period number itself, which RunScreening and the parameter
  // panel take without translation.
  m_periods.SetCurSel(5);
  m_conditions.SetItemHeight(0, 16);
  m_and.SetCheck(BST_CHECKED);
  UpdateRadios();
  m_date.SetTime(now);
  m_running = false;
  // Two flags are kept because stopping has two stages: OnCancel clears m_running at once, while
  // m_idle turns true only when the run has really returned.
  m_idle = true;
  return CDialog::OnInitDialog();
}

void CCompositeXgDlg::BuildTree(int tab) {
  m_tree.DeleteAllItems();
  // The old nodes are gone, and with a negative kind OnAdd refuses to work until another node is
  // selected.
  m_kind = m_index = -1;
  // Builds one formula group in three steps: the group node, the engine's folders below it, then
  // the formulas, each under its folder or directly under the group.
  auto formulas = [&](const char* title, int group, int kind, bool dash) {
    HTREEITEM g = m_tree.InsertItem(title, kIconGroup, kIconGroup);
    m_tree.SetItemData(g, NodeData(kNodeGroup, 0));
    const int n = g_CalcInterface ? (int)g_CalcInterface->GetIndexNum(group) : 0;
    tag_INDEXINFO* all = g_CalcInterface ? (*g_CalcInterface)[group] : nullptr;
    // The engine's folders (indicators and condition formulas), except on "全部条件".
    std::vector<tag_TREEINFO> folders;
    if (g_CalcInterface && tab != 1 && (group == ZELTAR_GROUP_INDICATOR || group == ZELTAR_GROUP_CONDITION)) {
      // A count of -1 asks for the number of folders, so that the buffer can be sized before the
      // second call fills it.
      const long count = g_CalcInterface->GetTreeInfo(nullptr, group, -1);
      if (count > 0 && count <= 4096) {
        folders.resize((std::size_t)count);
        const long got = g_CalcInterface->GetTreeInfo(folders.data(), group, (int)count);
        // The second call may report fewer folders than the first, or a negative number; only the
        // entries really written are kept.
        folders.resize((std::size_t)std::clamp(got, 0L, count));
      }
    }
    // Folder id (its byte) -> node. A folder hangs under the group when its
    // parent is 0 or 1, else under its parent folder; one whose parent never
    // comes (an engine that lists a child first is waited for) goes under the group.
    std::map<int, HTREEITEM> nodes;
    std::vector<bool> placed(folders.size(), false);
    auto place = [&](std::size_t i, HTREEITEM parent) {
      const tag_TREEINFO& f = folders[i];
      const int id = f.id & 0xFF;
      HTREEITEM h = m_tree.InsertItem(Gbk(f.name, sizeof f.name), kIconFolder, kIconFolder, parent);
      m_tree.SetItemData(h, NodeData(kNodeFolder + group, id));
      nodes.emplace(id, h);
      placed[i] = true;
    };
    // Each pass places the folders whose parent already has a node, and the loop ends after a pass
    // that places none. With folder 7 under 5 listed before folder 5 under 0, the first pass
    // places 5 and the second places 7.
    for (bool progress = true; progress;) {
      progress = false;
      for (std::size_t i = 0; i < folders.size(); ++i) {
        if (placed[i]) continue;
        const std::int32_t parent = folders[i].parent;
        if (parent == 0 || parent == 1) place(i, g), progress = true;
        else if (auto it = nodes.find(parent & 0xFF); it != nodes.end() && parent >= 0 && parent <= 0xFF)
          place(i, it->second), progress = true;
      }
    }
    // What is left has an unknown parent or belongs to a ring of folders naming each other; it
    // goes under the group so that its formulas remain reachable.
    for (std::size_t i = 0; i < folders.size(); ++i)
      if (!placed[i]) place(i, g);
    const bool useFolders = !folders.empty();
    for (int k = 0; all && k < n; ++k) {
      // Deleted formulas are skipped but still counted in k, because the node must hold the
      // formula's true position in the engine's group.
      if (all[k].state & ZELTAR_STATE_DELETED) continue;
      HTREEITEM parent = g;
      if (useFolders) {
        // Tab 2 keeps the system formulas and tab 3 the others; this sorting takes place only
        // where the engine listed folders.
        const bool system = (all[k].kindFlags & ZELTAR_KIND_SYSTEM) != 0;
        if ((tab == 2 && !system) || (tab == 3 && system)) continue;
        // A formula whose folder the engine does not list stays under the group.
        if (auto it = nodes.find(all[k].folder); all[k].folder && it != nodes.end()) parent = it->second;
      }
      const std::string name = Gbk(all[k].name, sizeof all[k].name), desc = Gbk(all[k].desc, sizeof all[k].desc);
      HTREEITEM h = m_tree.InsertItem(dash ? name + "—" + desc : name + " " + desc, kIconCondition, kIconCondition, parent);
      m_tree.SetItemData(h, NodeData(kind, k));
    }
  };
  auto items = [&](const char* title, int group) {
    HTREEITEM g = m_tree.InsertItem(title, kIconGroup, kIconGroup);
    m_tree.SetItemData(g, NodeData(kNodeGroup, 0));
    // These nodes carry the item's code as their index, not its place in the table, which is why
    // they are later resolved through FindItem.
    for (const composite_xg_item* it = g_CompositeXgItems; it->caption[0]; ++it)
      if (it->group == group)
        m_tree.SetItemData(m_tree.InsertItem(it->caption, kIconCondition, kIconCondition, g), NodeData(XG_DATA_ITEM, it->code));
  };
  formulas("指标选股", ZELTAR_GROUP_INDICATOR, XG_INDICATOR, false);
  if (tab != 3) items("最新财务选股", 0);
  if (tab != 3) items("实时行情选股", 1);
  formulas("条件选股", ZELTAR_GROUP_CONDITION, XG_CONDITION, false);
  if (tab != 3) formulas("K线选股", ZELTAR_GROUP_COLORK, XG_KLINE, true);
}

HTREEITEM CCompositeXgDlg::FindNode(int kind, int index) const {
  std::vector<HTREEITEM> stack;
  for (HTREEITEM g = m_tree.GetRootItem(); g; g = m_tree.GetNextSiblingItem(g)) stack.push_back(g);
  // Walks the tree level by level. The vector grows inside the loop, so it is read by index; an
  // iterator could be invalidated by push_back.
  for (std::size_t i = 0; i < stack.size(); ++i) {
    HTREEITEM h = stack[i];
    if (m_tree.GetItemData(h) == NodeData(kind, index)) return h;
    for (HTREEITEM c = m_tree.GetChildItem(h); c; c = m_tree.GetNextSiblingItem(c)) stack.push_back(c);
  }
  return nullptr;
}

bool CCompositeXgDlg::SelectNode(int kind, int index) {
  HTREEITEM h = FindNode(kind, index);
  if (!h) return false;
  m_tree.SelectItem(h);
  // Called directly, so that m_kind, m_index and the controls are up to date on return whether or
  // not the tree sends a notification.
  OnTreeSelect();
  return true;
}

// Every kind other than indicator and condition falls to the K-line group, so callers must first
// make sure that the node is a formula.
int CCompositeXgDlg::FormulaGroup() const {
  return m_kind == XG_INDICATOR ? ZELTAR_GROUP_INDICATOR : m_kind == XG_CONDITION ? ZELTAR_GROUP_CONDITION
                                                                                   : ZELTAR_GROUP_COLORK;
}

const tag_INDEXINFO* CCompositeXgDlg::Info() const {
  // Kinds 0, 1 and 3 are formulas. The index of a data item is an item code and must not reach the
  // engine as a formula number.
  if (!g_CalcInterface || m_index < 0 || !(m_kind == 0 || m_kind == 1 || m_kind == 3)) return nullptr;
  return g_CalcInterface->GetIndexInfo(FormulaGroup(), (long)m_index);
}

// Tells whether the four price names precede the formula's own lines in m_left; OnTreeSelect adds
// them and OnAdd subtracts them again on this same answer.
bool CCompositeXgDlg::MainChart() const {
  const tag_INDEXINFO* info = Info();
  return info && (info->flags & ZELTAR_FLAG_MAIN);
}

void CCompositeXgDlg::OnTreeSelect() {
  HTREEITEM h = m_tree.GetSelectedItem();
  const std::uintptr_t d = h ? m_tree.GetItemData(h) : NodeData(kNodeGroup, 0);
  m_kind = (int)(d & 0xFFFF);
  m_index = (int)((d >> 16) & 0xFFFF);
  // A group is packed with index 0, which would otherwise pass for the first formula.
  if (m_kind == kNodeGroup) m_index = -1;
  m_note.EnableWindow(TRUE);
  // The date can be chosen for formulas only; data items, folders and groups leave it disabled and
  // at today's setting.
  m_date.EnableWindow(!(m_kind < 0 || m_kind > 9999 || m_kind == XG_DATA_ITEM));
  SetDateRangeToday(&m_date);
  m_left.ResetContent();
  m_value.ResetContent();
  m_value.SetWindowText("");
  m_unit.SetWindowText("");
  if (m_kind == XG_DATA_ITEM) {
    m_note.EnableWindow(FALSE);
    if (const composite_xg_item* it = FindItem(m_index)) m_unit.SetWindowText(it->unit);
  }
  m_operator.ResetContent();
  if (m_kind == XG_INDICATOR || m_kind == XG_DATA_ITEM) {
    if (m_kind == XG_INDICATOR) {
      // The prices must come first: OnAdd reads positions 0 to 3 as prices and counts the
      // formula's lines from 4.
      if (MainChart())
        for (const char* p : kPrices) m_left.AddString(p);
      if (const tag_INDEXINFO* info = Info())
        for (int i = 0; i < std::min<int>(info->lineCount, 50); ++i)
          m_left.AddString(Gbk(info->lines[i].name, sizeof info->lines[i].name));
      m_left.SetCurSel(0);
    }
    // Data items get only the comparisons and rankings, 0 to 5; crossings, rises and turns are
    // left to indicators.
    for (int op = 0; op < (m_kind == XG_DATA_ITEM ? 6 : 12); ++op) m_operator.AddString(XgOperatorName(op));
    m_operator.SetCurSel(0);
    // Must follow the filling of m_left, whose entries are copied from there into the value box.
    RefillValues();
  }
  ShowNodeControls();
}

// Sets the visibility of the panel and the three boxes from the node's kind and the chosen
// operator. It also runs on a period change, since the panel is set up for one period.
void CCompositeXgDlg::ShowNodeControls() {
  const bool formula = m_kind == 0 || m_kind == 1 || m_kind == 3;
  m_panel.HideParamControls();
  // Folders and groups show no panel.
  m_panel.ShowWindow(formula && m_index >= 0 ? SW_SHOW : SW_HIDE);
  if (formula && m_index >= 0)
    m_panel.SetIndex(FormulaGroup(), m_index, std::max(m_periods.GetCurSel(), 0), 0, 0, nullptr);
  const int op = m_operator.GetCurSel();
  m_left.ShowWindow(m_kind == XG_INDICATOR ? SW_SHOW : SW_HIDE);
  m_operator.ShowWindow(m_kind == XG_INDICATOR || m_kind == XG_DATA_ITEM ? SW_SHOW : SW_HIDE);
  // Operators 8 to 11 look at the left side alone, so the value box would have nothing to ask for.
  m_value.ShowWindow((m_kind == XG_INDICATOR || m_kind == XG_DATA_ITEM) && !(op >= 8 && op <= 11) ? SW_SHOW : SW_HIDE);
}

void CCompositeXgDlg::RefillValues() {
  // Both texts are read first, because the reset below would lose the value the user had chosen or
  // typed.
  const std::string previous = m_value.GetCurSel() >= 0 ? m_value.GetLBText(m_value.GetCurSel()) : m_value.GetWindowText();
  const std::string chosen = m_left.GetCurSel() >= 0 ? m_left.GetLBText(m_left.GetCurSel()) : std::string();
  m_value.ResetContent();
  if (m_kind != XG_INDICATOR) {
    // A data item has no lines to offer, so the box stays an empty list holding the typed text.
    m_value.SetWindowText(previous);
    return;
  }
  int keep = -1;
  for (int i = 0; i < m_left.GetCount(); ++i) {
    const std::string t = m_left.GetLBText(i);
    // The line on the left is left out, so that it cannot be compared with itself.
    if (i == m_left.GetCurSel()) continue;
    const int at = m_value.AddString(t);
    if (t == previous) keep = at;
  }
  // If the new left side is what the value box held, the first remaining line takes its place. A
  // former value still in the list is kept; anything else, a typed number included, is cleared.
  if (!previous.empty() && previous == chosen && m_value.GetCount() > 0) m_value.SetCurSel(0);
  else if (keep >= 0) m_value.SetCurSel(keep);
  else {
    m_value.SetCurSel(-1);
    m_value.SetWindowText("");
  }
}

void CCompositeXgDlg::OnLeftChange() { RefillValues(); }

void CCompositeXgDlg::OnOperatorChange() {
  const int op = m_operator.GetCurSel();
  if (op >= 8 && op <= 11) {
    m_value.ShowWindow(SW_HIDE);
  } else if (op >= 3 && op <= 5) {
    // A ranking needs a typed whole number, so the line names are removed; switching back to a
    // comparison brings them in again through RefillValues.
    m_value.ResetContent();
    m_value.SetWindowText("");
    m_value.ShowWindow(SW_SHOW);
  } else {
    m_value.ShowWindow(SW_SHOW);
    RefillValues();
  }
}

void CCompositeXgDlg::UpdateRadios() {
  // And/or makes a difference only from two conditions on. The answer is stored because SetRunning
  // needs it to restore the radio buttons after a run.
  m_radiosEnabled = m_engine && m_engine->Conditions().size() >= 2;
  m_and.EnableWindow(m_radiosEnabled);
  m_or.EnableWindow(m_radiosEnabled);
}

// Left empty so that the Enter key does not close the window.
void CCompositeXgDlg::OnOK() {}

void CCompositeXgDlg::OnAdd() {
  if (m_kind < 0 || m_kind > 3 || m_index < 0) return;
  if ((int)m_engine->Conditions().size() >= kXgMaxConditions) {
    AppMessageBox(GetSafeHwnd(), "条件太多，不能再加入!", MB_OK | MB_ICONINFORMATION);
    return;
  }
  const int op = m_operator.GetCurSel();
  const bool ranking = op >= 3 && op <= 5;
  const bool valueShown = (m_kind == XG_INDICATOR || m_kind == XG_DATA_ITEM) && !(op >= 8 && op <= 11);
  // The value: the list entry chosen, else the text typed.
  const int valueSel = m_value.GetCurSel();
  const std::string value = TrimmedCopy(valueSel >= 0 ? m_value.GetLBText(valueSel) : m_value.GetWindowText());
  if (valueShown) {
    const double f = std::atof(value.c_str());
    // A rank must be whole: "3.5" differs from its integer part by 0.5 and is refused, while "3"
    // passes.
    if (value.empty() || (ranking && std::fabs(f - (double)std::atoi(value.c_str())) > 0.00001)) {
      AppMessageBox(GetSafeHwnd(), "条件设置有误，请在下面的条件设置中设置正确的值！", MB_OK | MB_ICONERROR);
      return;
    }
  }
  const int date = (int)m_date.GetDate();
  char head[16];
  // The date 20240315 becomes "24-03-15 ".
  std::snprintf(head, sizeof head, "%02d-%02d-%02d ", date / 10000 % 100, date / 100 % 100, date % 100);
  std::string text = head;
  const tag_INDEXINFO* info = Info();
  // Stores the panel's values and returns them as text, such as "(12,26,9)". The values are stored
  // even when the text comes back empty because there are more than maxCount of them.
  auto params = [&](int maxCount) {
    float values[kParamFields] = {};
    m_panel.ApplyValues(values);   // clamped to their ranges, into the engine's record
    const int k = info ? std::min<int>(info->paramCount, kParamFields) : 0;
    if (k == 0 || k > maxCount) return std::string();
    std::string s = "(";
    for (int i = 0; i < k; ++i) {
      char v[32];
      // The format has no decimals, so the text shows each parameter rounded to a whole number;
      // the stored value is not touched.
      std::snprintf(v, sizeof v, "%5.f", values[i]);
      if (i) s += ",";
      s += TrimmedCopy(v);
    }
    return s + ")";
  };
  const std::string leftText = m_left.GetCurSel() >= 0 ? m_left.GetLBText(m_left.GetCurSel()) : std::string();
  if (m_kind == XG_INDICATOR) {
    if (!info) return;
    text += Gbk(info->name, sizeof info->name) + params(kParamFields) + ":" + leftText + XgOperatorName(op) + value;
  } else if (m_kind == XG_CONDITION) {
    if (!info) return;
    text += Gbk(info->name, sizeof info->name) + " " + params(6);
  } else if (m_kind == XG_DATA_ITEM) {
    const composite_xg_item* it = FindItem(m_index);
    if (!it) return;
    text += std::string(it->caption) + XgOperatorName(op) + value + it->unit;
  } else {
    if (!info) return;
    text += Gbk(info->name, sizeof info->name);
  }
  // The text serves as the condition's identity. It begins with the date, so the same condition
  // may be added again for another day.
  if (m_engine->HasCondition(text)) {
    AppMessageBox(GetSafeHwnd(), "添加的条件已有重复，请重新设置！", MB_OK | MB_ICONINFORMATION);
    return;
  }
  xg_condition c;
  c.text = text;
  c.kind = m_kind;
  c.index = m_index;
  c.date = date;
  const bool main = MainChart();
  auto operand = [&](const std::string& t) -> xg_param {
    for (int i = 0; i < m_left.GetCount(); ++i)
      if (m_left.GetLBText(i) == t) {
        if (main && i < 4) return xg_param{0, (std::int16_t)i, 0};
        return xg_param{1, (std::int16_t)(i - (main ? 4 : 0)), 0};
      }
    return XgConstant((float)std::atof(t.c_str()));
  };
  // Taken before the condition is added, so that it is the position the new one will get;
  // AddRankList needs it below.
  const int at = (int)m_engine->Conditions().size();
  if (m_kind == XG_INDICATOR) {
    c.left = operand(leftText);
    // An operator that takes no value gets the left side repeated as its right one, so each
    // indicator condition has one entry there.
    c.op = (std::int16_t)op;
    if (ranking) c.right.push_back(XgConstant((float)std::atoi(value.c_str())));
    else if (!valueShown || value.empty()) c.right.push_back(c.left);
    else c.right.push_back(operand(value));
  } else if (m_kind == XG_DATA_ITEM) {
    // The operand itself names no item; the item is told by c.index, which holds its code.
    c.left = {2, 0, 0};
    c.op = (std::int16_t)op;
    c.right.push_back(XgConstant((float)std::atof(value.c_str())));
  } else {
    // Condition and K-line formulas use their first line as it stands; the operator -1 marks that
    // nothing is compared.
    c.left = {1, 0, 0};
    c.op = -1;
  }
  m_engine->AddCondition(c);
  if ((m_kind == XG_INDICATOR || m_kind == XG_DATA_ITEM) && ranking) m_engine->AddRankList(at);
  m_conditions.AddString(text);
  m_conditions.SetCurSel(m_conditions.GetCount() - 1);
  UpdateRadios();
}

void CCompositeXgDlg::OnDelete() {
  const int sel = m_conditions.GetCurSel();
  if (sel < 0 || sel >= (int)m_engine->Conditions().size()) return;
  m_conditions.DeleteString(sel);
  // The same position is removed from the list box and the engine; the range check above keeps
  // both calls within bounds.
  m_engine->RemoveCondition(sel);
  UpdateRadios();
  // The selection moves to the line above, or to the new first line when the first was deleted, so
  // repeated deleting needs no clicks in the list.
  if (m_conditions.GetCount() > 0) m_conditions.SetCurSel(sel >= 1 ? sel - 1 : 0);
}

void CCompositeXgDlg::OnSave() {
  if (m_engine->Conditions().empty()) {
    AppMessageBox(GetSafeHwnd(), "选股条件列表中无条件,请先加入条件", MB_OK | MB_ICONWARNING);
    return;
  }
  std::string name = "my1";
  if (NameQuestion()) {
    if (!NameQuestion()(&name)) return;
  } else {
    CInputTextDlg dlg(this);
    dlg.caption = "保存条件";
    dlg.prompt = "请输入存盘文件名(不写扩展名):";
    dlg.text = name;
    if (dlg.DoModal() != IDOK) return;
    name = dlg.text;
  }
  name = AsciiLowerCopy(TrimmedCopy(name));
  if (name.empty()) return;
  // An empty path means that the name was refused, and nothing is written.
  const std::string path = SchemeFilePath(name, XG_SCHEME_CZS);
  if (path.empty()) {
    AppMessageBox(GetSafeHwnd(), "文件名不能含有\\ / : 或 ..", MB_OK | MB_ICONWARNING);
    return;
  }
  const int answer = AppMessageBox(GetSafeHwnd(), "下次引入方案时是否重置为当天的日期？", MB_YESNO | MB_ICONQUESTION);
  std::string error;
  // Only a plain no stores 0; any other answer stores 1, which asks for the date to be reset on
  // loading.
  if (!SaveCzsScheme(path, *m_engine, answer == IDNO ? 0 : 1, &error))
    AppMessageBox(GetSafeHwnd(), error.c_str(), MB_OK | MB_ICONWARNING);
}

void CCompositeXgDlg::OnLoad() {
  CXgSchemeFileDlg chooser(this);
  chooser.SetKind(XG_SCHEME_CZS);
  if (chooser.DoModal() != IDOK || chooser.FileName().empty()) return;
  std::string error;
  // The list is replaced only by a file read whole.
  if (!LoadCzsScheme(SchemeFilePath(chooser.FileName(), XG_SCHEME_CZS), m_engine.get(), &error)) {
    AppMessageBox(GetSafeHwnd(), error.c_str(), MB_OK | MB_ICONWARNING);
    return;
  }
  // The ranking lists are registered again for the loaded conditions, as OnAdd does one by one for
  // conditions entered by hand.
  m_engine->RegisterRankConditions();
  // The box is refilled in the engine's order, because OnDelete relies on equal positions.
  m_conditions.ResetContent();
  std::vector<std::string> texts;
  m_engine->GetConditionTexts(&texts);
  for (const std::string& t : texts) m_conditions.AddString(t);
  if (m_conditions.GetCount() > 0) m_conditions.SetCurSel(m_conditions.GetCount() - 1);
  UpdateRadios();
}

// Switches the window between editing and running. The close button stays enabled throughout,
// because during a run it is the stop button.
void CCompositeXgDlg::SetRunning(bool running) {
  m_running = running;
  m_idle = !running;
  const BOOL on = running ? FALSE : TRUE;
  for (CWnd* w : std::initializer_list<CWnd*>{&m_tree, &m_date, &m_add, &m_delete, &m_load, &m_save, &m_run,
                                              &m_periods, &m_tabs, &m_scopeBtn, &m_toBlock})
    w->EnableWindow(on);
  // After a run the radio buttons come back only if there are two conditions or more.
  m_and.EnableWindow(on && m_radiosEnabled);
  m_or.EnableWindow(on && m_radiosEnabled);
  if (running) {
    m_panel.HideParamControls();
    m_panel.ShowWindow(SW_HIDE);
    m_left.ShowWindow(SW_HIDE);
    m_operator.ShowWindow(SW_HIDE);
    m_value.ShowWindow(SW_HIDE);
    m_unit.ShowWindow(SW_HIDE);
  } else {
    ShowNodeControls();
    m_unit.ShowWindow(SW_SHOW);
  }
  m_close.SetWindowText(running ? "停止选股" : "关闭");
  if (running) m_close.SetFocus();
}

void CCompositeXgDlg::ShowScope() {
  m_scopeText.SetWindowText(ScopeText(m_scope.data(), (int)m_scope.size()));
  std::vector<std::int16_t> scope(6000, -1);
  // A negative result of the collection is shown as 0.
  m_count.SetWindowText(FormatInt(std::max(CollectSecurities(m_scope.data(), (int)m_scope.size(), scope.data(), 6000), 0), 0));
}

void CCompositeXgDlg::OnChangeScope() {
  if (m_running || !ChangeXgScope(this, &m_scope)) return;
  ShowScope();
}

void CCompositeXgDlg::OnToBlock() {
  int block = -1;
  if (!m_running && ChooseXgTargetBlock(this, &block)) RunScreening(block);
}

void CCompositeXgDlg::RunScreening(int block) {
  if (m_running || !g_CalcInterface) return;
  if (m_engine->Conditions().empty()) {
    AppMessageBox(GetSafeHwnd(), "请设定选股条件!", MB_OK | MB_ICONINFORMATION);
    return;
  }
  const int p = std::max(m_periods.GetCurSel(), 0);
  if (p == 0 || p == 8) {
    AppMessageBox(GetSafeHwnd(), "暂不支持此周期,请选择其它周期!", MB_OK | MB_ICONINFORMATION);
    return;
  }
  // Asked before any control is switched, so that declining leaves the window as it was. Periods
  // below 5 pass 1, the others 0.
  if (LocalDataCheck() && !LocalDataCheck()(this, p < 5 ? 1 : 0)) return;
  m_engine->SetCombineMode(m_or.GetCheck() == BST_CHECKED ? 1 : 0);
  std::vector<std::int16_t> scope(6000, -1);
  const int n = CollectSecurities(m_scope.data(), (int)m_scope.size(), scope.data(), 6000);
  // Cuts the buffer to the securities really collected; an error such as -1 becomes an empty scope
  // and ends in the message below.
  scope.resize((std::size_t)std::clamp(n, 0, 6000));
  if (scope.empty()) {
    AppMessageBox(GetSafeHwnd(), "请选定选股范围!或选股范围中没有股票!", MB_OK | MB_ICONWARNING);
    return;
  }
  const bool ranking = m_engine->HasRankConditions() != 0;
  m_count.SetWindowText(FormatInt((int)scope.size(), 0));
  m_selected.SetWindowText(ranking ? "" : "0");
  m_progress.SetRange32(0, (int)scope.size());
  m_progress.SetStep(1);
  m_progress.SetPos(0);
  // Must come before the run: the poll callback returns m_running, and a false value there would
  // stop the engine at its first call.
  SetRunning(true);
  RefreshAllQuotesIfStale(600);
  CCalcBusyGuard busy;
  m_status.SetText("正在进行选股,请稍等... ");
  const int last = m_engine->LatestConditionDate();
  m_engine->SetExactAdjust(m_exact.GetCheck() == BST_CHECKED ? 1 : 0);
  // The range ends at the latest date among the conditions and starts 1098 days earlier: for
  // 20240315 it begins on 20210313.
  m_engine->SetRange(DaysBefore(last, 1098), last, p);
  screen_run_options options;
  options.poll = [&](int done, int) {
    m_progress.SetPos(done);
    if (m_onPoll) m_onPoll(done);
    // Handling messages here lets a click on the stop button reach OnCancel, which clears
    // m_running; the next line then passes the stop to the engine.
    PumpMessages();
    return m_running;
  };
  const int done = m_engine->Run(*g_CalcInterface, scope.data(), (int)scope.size(), &m_results, options);
  // A stop pressed at the last poll counts too, even when the engine reports that it finished.
  const bool stopped = !done || !m_running;
  // The guard is released by hand, so the controls do not come back while it is still held.
  busy.Release();
  SetRunning(false);
  if (stopped) {
    // Partial results are discarded, so a stopped run never reaches SaveXgResults.
    m_results.clear();
    m_progress.SetPos(0);
    m_selected.SetWindowText("");
    m_status.SetText("");
    return;
  }
  char share[48];
  // With 25 results from a scope of 1000 this reads "25/2.5%". The scope cannot be empty here, so
  // the division is defined.
  std::snprintf(share, sizeof share, "%d/%.1f%%", (int)m_results.size(),
                (double)m_results.size() * 100.0 / (double)scope.size());
  m_selected.SetWindowText(share);
  m_progress.SetPos((int)scope.size());
  m_status.SetText("选股完毕. ");
  SaveXgResults(block, m_results);
}

void CCompositeXgDlg::OnCancel() {
  // During a run this only asks for a stop. Until RunScreening has returned and m_idle is true
  // again, further clicks do not close the window either, since that function is still using it.
  if (m_running || !m_idle) {
    m_running = false;
    return;
  }
  // Sent while the panel still exists, before the window is given up for closing.
  m_panel.SendMessage(UM_INDEX_PARAM_RESTORE, 0, 0);
  if (HWND main = GetMainWindowHandle()) ::PostMessage(main, kModelessClosed, (WPARAM)GetSafeHwnd(), 0);
  else EndDialog(IDCANCEL);
}

LRESULT CCompositeXgDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NOTIFY && lParam) {
    const NMHDR* h = reinterpret_cast<const NMHDR*>(lParam);
    if (h->idFrom == IDC_TABS && h->code == TCN_SELCHANGE) return BuildTree(m_tabs.GetCurSel()), 0;
    if (h->idFrom == IDC_TREE && h->code == TVN_SELCHANGED) return OnTreeSelect(), 0;
  }
  if (message == WM_COMMAND) {
    const UINT id = LOWORD(wParam), code = HIWORD(wParam);
    if (id == IDC_LEFT && code == CBN_SELCHANGE) return OnLeftChange(), 0;
    if (id == IDC_OPERATOR && code == CBN_SELCHANGE) return OnOperatorChange(), 0;
    if (id == IDC_PERIOD && code == CBN_SELCHANGE) return ShowNodeControls(), 0;
    if (code == BN_CLICKED) {
      switch (id) {
        case IDC_ADD: OnAdd(); return 0;
        case IDC_DELETE: OnDelete(); return 0;
        case IDC_SAVE: OnSave(); return 0;
        case IDC_LOAD: OnLoad(); return 0;
        // A plain run passes -1 as the block; OnToBlock passes the block that the user chose.
        case IDC_RUN: RunScreening(-1); return 0;
        case IDC_SCOPE: OnChangeScope(); return 0;
        case IDC_TO_BLOCK: OnToBlock(); return 0;
        case IDC_NOTE: {
          // Only formulas have a note; data items, folders and groups give no record here.
          if (!Info()) return 0;
          CIndexNoteDlg note(this);
          note.SetIndexByNumber(FormulaGroup(), m_index, 0);
          note.DoModal();
          return 0;
        }
        default: break;
      }
    }
  }
  return CDialog::WindowProc(message, wParam, lParam);
}
