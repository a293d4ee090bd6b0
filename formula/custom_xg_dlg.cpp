// The custom screening dialog and its condition editor.
#include "formula/custom_xg_dlg.h"

#include "controls/input_text_dlg.h"

#include "common/text_util.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "common/app_msgbox.h"
#include "common/calc_engine.h"
#include "common/code_rules.h"
#include "common/format.h"
#include "common/globals.h"
#include "common/trading_time.h"
#include "common/view_switch.h"
#include "data/block.h"
#include "data/records.h"
#include "data/stock_table.h"
#include "formula/xg_scheme_file_dlg.h"
#include "net/batch_requester.h"
#include "platform/core/gbk.h"
#include "platform/core/message.h"
#include "common/state/main_window.h"

// Screens the securities of a chosen scope against conditions the user builds from this item
// table, each an item, a comparison and a threshold. The condition editor turns input into a
// fixed-size record with its display text; the main dialog collects records in m_list, mirrors
// them in the list box and loads or saves them as a scheme. A run polls for messages while it
// tests each security, so the stop button works by clearing m_running. Only a run that reaches its
// end hands m_results to the target block.
const custom_xg_item g_CustomXgItems[] = {
    {"总股本", 0, 0, 0, "万股"}, {"流通股本", 1, 0, 0, "万股"}, {"B股/A股", 4, 0, 0, "万股"}, {"H股", 5, 0, 0, "万股"},
    {"AB股总市值", 7, 0, 0, "万元"}, {"流通值", 8, 0, 0, "万元"}, {"总资产", 9, 0, 0, "万元"},
    {"流动资产", 10, 0, 0, "万元"}, {"无形资产", 11, 0, 0, "万元"}, {"长期投资", 12, 0, 0, "万元"},
    {"流动负债", 13, 0, 0, "万元"}, {"长期负债", 14, 0, 0, "万元"}, {"资本公积金", 15, 0, 0, "万元"},
    {"应收帐款", 16, 0, 0, "万元"}, {"营业利润", 17, 0, 0, "万元"}, {"投资收益", 18, 0, 0, "万元"},
    {"经营现金流量", 19, 0, 0, "万元"}, {"总现金流量", 20, 0, 0, "万元"}, {"存货", 21, 0, 0, "万元"},
    {"净利润", 22, 0, 0, "万元"}, {"未分配利润", 23, 0, 0, "万元"}, {"净资产(股东权益)", 24, 0, 0, "万元"},
    {"每股净资产", 25, 0, 0, "元"}, {"每股公积金", 26, 0, 0, "元"}, {"每股未分配", 27, 0, 0, "元"},
    {"每股收益", 28, 0, 0, "元"}, {"股东权益比", 29, 0, 0, "%"}, {"资本公积金", 30, 0, 0, "万元"},
    {"主营收入", 31, 0, 0, "万元"}, {"利润总额", 32, 0, 0, "万元"}, {"税后利润", 33, 0, 0, "万元"},
    {"净资产收益率", 34, 0, 0, "%"},
    {"现价", 40, 1, 0, "元"}, {"最高", 41, 1, 0, "元"}, {"最低", 42, 1, 0, "元"}, {"今开", 43, 1, 0, "元"},
    {"昨收", 44, 1, 0, "元"}, {"总量", 45, 1, 0, "手"}, {"总金额", 46, 1, 0, "元"}, {"涨幅", 47, 1, 0, "%"},
    {"振幅", 48, 1, 0, "%"}, {"市盈(动)", 49, 1, 0, "倍"}, {"换手率", 50, 1, 0, "%"}, {"量比", 51, 1, 0, "倍"},
    {"上市天数", 60, 2, 1, "天"}, {"KDJ中的J值", 61, 2, 1, ""}, {"RSI指标值", 62, 2, 1, ""},
    {"DMI中的ADX值", 63, 2, 1, ""}, {"WR指标", 64, 2, 1, ""}, {"VR指标值", 65, 2, 1, ""},
    {"", 0, 0, 0, ""},
};

namespace {

// Posted to the main window when this modeless dialog closes, with the dialog's window handle in
// wParam.
constexpr UINT kModelessClosed = 167;
// The position is the comparison value stored in a record and tested in EvaluateCondition (0
// above, 1 equal, 2 below), so reordering these words would change the meaning of saved schemes.
const char* const kComparisons[3] = {"大于", "等于", "小于"};
const char* const kTabNames[3] = {"基本资料", " 行情", "其它条件"};

// Shared by all dialogs. While it is empty, OnAdd and OnEdit open CCustomConditionDlg themselves;
// the function-local static exists by the time of the first call, whatever the order of static
// initialisation.
std::function<bool(const custom_xg_item&, bool, xg_cus_record*)>& ConditionEditor() {
  static std::function<bool(const custom_xg_item&, bool, xg_cus_record*)> f;
  return f;
}
std::function<bool(std::string*)>& NameQuestion() {
  static std::function<bool(std::string*)> f;
  return f;
}



// The GBK text of a record, as UTF-8.
std::string RecordText(const xg_cus_record& r) { return GbkToUtf8(std::string(r.text, strnlen(r.text, sizeof r.text))); }

// The threshold is four raw bytes whose type follows the item's kind: a float for kind 0,
// otherwise a 32-bit integer. Reading it with the wrong helper gives a meaningless number, so
// check the kind first. The memcpy avoids alignment and aliasing trouble.
float ThresholdFloat(const xg_cus_record& r) {
  float f;
  std::memcpy(&f, r.threshold, 4);
  return f;
}
std::int32_t ThresholdInt(const xg_cus_record& r) {
  std::int32_t v;
  std::memcpy(&v, r.threshold, 4);
  return v;
}



}  // namespace

// Walks the table up to the entry with the empty name. An id that is not in the table, for example
// from a loaded scheme, gives null, and the callers then refuse to edit the condition or count it
// as not met.
const custom_xg_item* FindCustomXgItem(int id) {
  for (const custom_xg_item* it = g_CustomXgItems; it->name[0]; ++it)
    if (it->id == id) return it;
  return nullptr;
}

// Builds the line shown in the condition list, for example "现价 大于 10.50元" for kind 0 and "上市天数 小于
// 100天" for the whole-number items. An out-of-range comparison is clamped here so that the word
// lookup stays inside its array.
std::string CustomConditionText(const custom_xg_item& item, int comparison, double threshold) {
  char buf[160];
  const char* word = kComparisons[std::clamp(comparison, 0, 2)];
  if (item.kind == 0) std::snprintf(buf, sizeof buf, "%s %s %.2f%s", item.name, word, threshold, item.unit);
  else std::snprintf(buf, sizeof buf, "%s %s %d%s", item.name, word, (int)threshold, item.unit);
  // At most 49 bytes on disk: cut on a whole GBK character.
  std::string g = Utf8ToGbk(buf);
  if (g.size() > 49) {
    std::size_t i = 0;
    // Steps by whole characters, taking a byte from 0x81 up as the first of two. If 48 bytes are
    // used and a two-byte character follows, the text ends at 48, because half a character would
    // garble the end of the line.
    while (i < g.size()) {
      const std::size_t w = (unsigned char)g[i] >= 0x81 ? 2 : 1;
      if (i + w > 49) break;
      i += w;
    }
    g.resize(i);
  }
  return GbkToUtf8(g);
}

// ---- CCustomConditionDlg -----------------------------------------------------

CCustomConditionDlg::CCustomConditionDlg(CWnd* parent, const custom_xg_item& item, bool adding, xg_cus_record* record)
    : CDialog(IDD, parent), m_item(item), m_adding(adding), m_record(record) {
  SetInitialSize(320, 120);
}

BOOL CCustomConditionDlg::OnInitDialog() {
  SetWindowText(m_adding ? "添加定制条件" : "修改定制条件");
  const DWORD child = WS_CHILD | WS_VISIBLE, tab = child | WS_TABSTOP;
  m_name.Create(m_item.name, child, RECT{8, 12, 110, 30}, this, IDC_NAME);
  m_name.SetTextColor(RGB(0, 0, 255)).SetText(m_item.name);
  m_comparison.Create(tab | CBS_DROPDOWNLIST, RECT{114, 8, 180, 120}, this, IDC_COMPARISON);
  for (const char* w : kComparisons) m_comparison.AddString(w);
  m_value.Create(tab | WS_BORDER, RECT{186, 8, 262, 30}, this, IDC_VALUE);
  m_unit.Create(m_item.unit, child, RECT{266, 12, 314, 30}, this, IDC_UNIT);
  m_ok.Create(m_adding ? "加入条件" : "确定修改", tab | BS_DEFPUSHBUTTON, RECT{140, 80, 225, 106}, this, IDOK);
  m_cancel.Create("取消", tab, RECT{232, 80, 312, 106}, this, IDCANCEL);
  // A new condition starts with the first comparison and an empty value. An existing one is shown
  // from its stored threshold, not parsed back out of its text.
  if (m_adding || !m_record) {
    m_comparison.SetCurSel(0);
  } else {
    m_comparison.SetCurSel(std::clamp<int>(m_record->comparison, 0, 2));
    char v[48];
    if (m_item.kind == 0) std::snprintf(v, sizeof v, "%.2f", ThresholdFloat(*m_record));
    else std::snprintf(v, sizeof v, "%d", ThresholdInt(*m_record));
    m_value.SetWindowText(v);
  }
  return CDialog::OnInitDialog();
}

// Builds a complete new record and assigns it to the caller's in one step, so cancelling leaves
// the caller's record alone. Without a record the dialog simply closes.
void CCustomConditionDlg::OnOK() {
  if (!m_record) return CDialog::OnOK();
  const std::string text = TrimmedCopy(m_value.GetWindowText());
  // With no selection GetCurSel is negative, which becomes 0, the first comparison.
  const int comparison = std::max(m_comparison.GetCurSel(), 0);
  xg_cus_record r{};
  r.item = m_item.id;
  r.comparison = comparison;
  double shown;
  if (m_item.kind == 0) {
    // Text that is not a number reads as 0, as atof defines, and is accepted as the threshold.
    const float f = (float)std::atof(text.c_str());
    std::memcpy(r.threshold, &f, 4);
    // The text is made from the value after conversion to float, so the line describes what is
    // stored and compared, not what was typed.
    shown = f;
  } else {
    const std::int32_t v = (std::int32_t)std::atol(text.c_str());
    std::memcpy(r.threshold, &v, 4);
    shown = v;
  }
  const std::string g = Utf8ToGbk(CustomConditionText(m_item, comparison, shown));
  // The record was zero-filled and the copy stops one byte short of the field, so the text always
  // ends in a zero byte.
  std::memcpy(r.text, g.data(), std::min<std::size_t>(g.size(), sizeof r.text - 1));
  *m_record = r;
  CDialog::OnOK();
}

// ---- CCustomXgDlg --------------------------------------------------------------

void CCustomXgDlg::SetConditionEditor(std::function<bool(const custom_xg_item&, bool, xg_cus_record*)> edit) {
  // Passing an empty function brings the built-in dialog back.
  ConditionEditor() = std::move(edit);
}
void CCustomXgDlg::SetNameQuestion(std::function<bool(std::string*)> ask) { NameQuestion() = std::move(ask); }

CCustomXgDlg::CCustomXgDlg(CWnd* parent) : CDialog(IDD, parent) { SetInitialSize(560, 430); }
CCustomXgDlg::~CCustomXgDlg() = default;

// An id not listed here gives the close button, which doubles as the stop button during a run.
CButton& CCustomXgDlg::Button(UINT id) {
  switch (id) {
    case IDC_ADD: return m_add;
    case IDC_EDIT: return m_edit;
    case IDC_DELETE: return m_delete;
    case IDC_LOAD: return m_load;
    case IDC_SAVE: return m_save;
    case IDC_SCOPE: return m_scopeBtn;
    case IDC_AND: return m_and;
    case IDC_OR: return m_or;
    case IDC_EXACT: return m_exact;
    case IDC_RUN: return m_run;
    case IDC_TO_BLOCK: return m_toBlock;
    default: return m_close;
  }
}

BOOL CCustomXgDlg::OnInitDialog() {
  SetWindowText("定制选股");
  const DWORD child = WS_CHILD | WS_VISIBLE, tab = child | WS_TABSTOP;
  m_tabs.Create(tab, RECT{8, 8, 220, 30}, this, IDC_TABS);
  m_items.Create(tab | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_NOCOLUMNHEADER | LVS_SHOWSELALWAYS,
                 RECT{8, 32, 220, 300}, this, IDC_ITEMS);
  m_items.InsertColumn(0, "", LVCFMT_LEFT, 180);
  m_add.Create("加入条件", tab, RECT{228, 32, 308, 56}, this, IDC_ADD);
  m_edit.Create("修改条件", tab, RECT{228, 60, 308, 84}, this, IDC_EDIT);
  m_delete.Create("删除条件", tab, RECT{228, 88, 308, 112}, this, IDC_DELETE);
  m_load.Create("引入方案", tab, RECT{228, 130, 308, 154}, this, IDC_LOAD);
  m_save.Create("保存方案", tab, RECT{228, 158, 308, 182}, this, IDC_SAVE);
  m_conditions.Create(tab | WS_BORDER | WS_VSCROLL, RECT{316, 8, 552, 250}, this, IDC_LIST);
  // Index 0 sets the height for the whole list, since its lines are not drawn individually.
  m_conditions.SetItemHeight(0, 18);   // the default height grown by 2
  m_and.Create("全部条件相与", tab | BS_AUTORADIOBUTTON, RECT{316, 256, 430, 274}, this, IDC_AND);
  m_or.Create("全部条件相或", tab | BS_AUTORADIOBUTTON, RECT{436, 256, 552, 274}, this, IDC_OR);
  m_exact.Create("精确复权", tab | BS_AUTOCHECKBOX, RECT{316, 280, 430, 298}, this, IDC_EXACT);
  m_scopeText.Create("", child, RECT{8, 308, 420, 326}, this, IDC_SCOPE_TEXT);
  m_scopeBtn.Create("改变范围", tab, RECT{426, 304, 506, 328}, this, IDC_SCOPE);
  m_countLabel.Create("股票数", child, RECT{8, 334, 60, 352}, this);
  m_count.Create("", child, RECT{62, 334, 160, 352}, this, IDC_COUNT);
  m_selectedLabel.Create("选中数", child, RECT{170, 334, 222, 352}, this);
  m_selected.Create("", child, RECT{224, 334, 330, 352}, this, IDC_SELECTED);
  m_progress.Create(child, RECT{8, 356, 552, 372}, this, IDC_PROGRESS);
  m_status.Create("", child, RECT{8, 376, 552, 394}, this, IDC_STATUS);
  m_run.Create("执行选股", tab, RECT{300, 398, 380, 424}, this, IDC_RUN);
  m_toBlock.Create("选股入板块", tab, RECT{386, 398, 466, 424}, this, IDC_TO_BLOCK);
  m_close.Create("关闭", tab, RECT{472, 398, 552, 424}, this, IDCANCEL);

  m_status.SetTextColor(RGB(240, 0, 0)).SetText("选股在下载的本地数据中进行,请确保数据完整");
  m_scope = DefaultXgScope();
  m_scopeText.SetWindowText(ScopeText(m_scope.data(), (int)m_scope.size()));
  for (int t = 0; t < 3; ++t) m_tabs.InsertItem(t, kTabNames[t]);
  // ItemAt needs these counts to turn a tab and a line into a table position.
  for (const custom_xg_item* it = g_CustomXgItems; it->name[0]; ++it)
    if (it->tab >= 0 && it->tab < 3) ++m_tabCounts[it->tab];
  m_tabs.SetCurSel(0);
  ShowTab(0);
  m_running = false;
  m_idle = true;
  // A run and a save test only the OR button, so AND is what applies whenever OR is not checked.
  m_and.SetCheck(BST_CHECKED);
  return CDialog::OnInitDialog();
}

const custom_xg_item* CCustomXgDlg::ItemAt(int tab, int line) const {
  if (tab < 0 || tab > 2 || line < 0 || line >= m_tabCounts[tab]) return nullptr;
  int at = line;
  for (int t = 0; t < tab; ++t) at += m_tabCounts[t];
  return &g_CustomXgItems[at];
}

// Refills the item list in table order, the order ItemAt counts in. The old selection is dropped
// first because its line number means nothing on another tab; then the first item is selected so
// that OnAdd has something to work on.
void CCustomXgDlg::ShowTab(int tab) {
  m_tab = std::clamp(tab, 0, 2);
  m_items.DeleteAllItems();
  int n = 0;
  for (const custom_xg_item* it = g_CustomXgItems; it->name[0]; ++it)
    if (it->tab == m_tab) m_items.InsertItem(n++, it->name);
  m_item = -1;
  if (n > 0) SelectItem(0);
}

// Keeps m_item and the visible selection together. A line outside the list leaves m_item at -1,
// which makes OnAdd do nothing.
void CCustomXgDlg::SelectItem(int line) {
  if (line < 0 || line >= m_items.GetItemCount()) {
    m_item = -1;
    return;
  }
  m_item = line;
  m_items.SetItemState(line, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

// Left empty so that Enter does not end the dialog through the base class.
void CCustomXgDlg::OnOK() {}

// Refills the list box from m_list in the same order, so a line number is also the index of its
// record; OnEdit and OnDelete rely on that. A select of -1, or one past the end, leaves no line
// selected.
void CCustomXgDlg::Rebuild(int select) {
  m_conditions.ResetContent();
  for (const xg_cus_record& r : m_list.records) m_conditions.AddString(RecordText(r));
  if (select >= 0 && select < m_conditions.GetCount()) m_conditions.SetCurSel(select);
}

void CCustomXgDlg::OnAdd() {
  const custom_xg_item* item = ItemAt(m_tab, m_item);
  if (!item) return;
  if ((int)m_list.records.size() >= kCusMaxConditions) {
    AppMessageBox(GetSafeHwnd(), "条件太多，不能再加入!", MB_OK | MB_ICONINFORMATION);
    return;
  }
  // The editor fills a local record, so cancelling adds nothing to the list.
  xg_cus_record r{};
  bool ok;
  if (ConditionEditor()) ok = ConditionEditor()(*item, true, &r);
  else {
    CCustomConditionDlg dlg(this, *item, true, &r);
    ok = dlg.DoModal() == IDOK;
  }
  if (!ok) return;
  // An installed editor may leave the item id unset or the text without an end, so both are
  // settled here before the record is stored.
  r.item = item->id;
  r.text[sizeof r.text - 1] = 0;
  m_list.records.push_back(r);
  Rebuild((int)m_list.records.size() - 1);
}

void CCustomXgDlg::OnEdit() {
  const int sel = m_conditions.GetCurSel();
  if (sel < 0 || sel >= (int)m_list.records.size()) return;
  xg_cus_record& r = m_list.records[(std::size_t)sel];
  const custom_xg_item* item = FindCustomXgItem(r.item);
  if (!item) return;
  // The editor works on a copy, so the condition in the list stays as it was when the user
  // cancels.
  xg_cus_record edited = r;
  bool ok;
  if (ConditionEditor()) ok = ConditionEditor()(*item, false, &edited);
  else {
    CCustomConditionDlg dlg(this, *item, false, &edited);
    ok = dlg.DoModal() == IDOK;
  }
  if (!ok) return;
  edited.item = item->id;
  edited.text[sizeof edited.text - 1] = 0;
  r = edited;
  Rebuild(sel);
}

void CCustomXgDlg::OnDelete() {
  const int sel = m_conditions.GetCurSel();
  if (sel < 0 || sel >= (int)m_list.records.size()) return;
  m_list.records.erase(m_list.records.begin() + sel);
  Rebuild(m_list.records.empty() ? -1 : std::max(sel - 1, 0));
}

// Does nothing for an empty list. The name is trimmed and lower-cased before the path is formed,
// so names that differ only in the case of ASCII letters mean the same scheme.
void CCustomXgDlg::OnSave() {
  if (m_list.records.empty()) return;
  std::string name;
  if (NameQuestion()) {
    if (!NameQuestion()(&name)) return;
  } else {
    CInputTextDlg dlg(this);
    dlg.caption = "保存组合条件";
    dlg.prompt = "请输入存盘文件名(不写扩展名):";
    if (dlg.DoModal() != IDOK) return;
    name = dlg.text;
  }
  name = AsciiLowerCopy(TrimmedCopy(name));
  if (name.empty()) return;
  const std::string path = SchemeFilePath(name, XG_SCHEME_CUS);
  if (path.empty()) {
    // A name that would leave the per-user folder.
    AppMessageBox(GetSafeHwnd(), "文件名不能含有\\ / : 或 ..", MB_OK | MB_ICONWARNING);
    return;
  }
  // The radio buttons hold the current AND or OR choice; m_list takes it over only here and in
  // OnLoad, while a run reads the button itself.
  m_list.combineOr = m_or.GetCheck() == BST_CHECKED ? 1 : 0;
  std::string error;
  if (!SaveCusScheme(path, m_list, &error)) AppMessageBox(GetSafeHwnd(), error.c_str(), MB_OK | MB_ICONWARNING);
}

void CCustomXgDlg::OnLoad() {
  CXgSchemeFileDlg chooser(this);
  chooser.SetKind(XG_SCHEME_CUS);
  if (chooser.DoModal() != IDOK || chooser.FileName().empty()) return;
  cus_scheme loaded;
  std::string error;
  // The list is replaced only by a file read whole.
  if (!LoadCusScheme(SchemeFilePath(chooser.FileName(), XG_SCHEME_CUS), &loaded, &error)) {
    AppMessageBox(GetSafeHwnd(), error.c_str(), MB_OK | MB_ICONWARNING);
    return;
  }
  // Any non-zero value from the file counts as OR and is stored as 1.
  loaded.combineOr = loaded.combineOr ? 1 : 0;
  m_list = loaded;
  Rebuild(-1);
  m_and.SetCheck(m_list.combineOr ? BST_UNCHECKED : BST_CHECKED);
  m_or.SetCheck(m_list.combineOr ? BST_CHECKED : BST_UNCHECKED);
}

// Loads the security's data into the calculation engine, runs the indicator and takes the newest
// point of one of its output lines. Returns 1 and sets *value only on success; otherwise it
// returns 0 and leaves *value as it was.
int CCustomXgDlg::GetIndicatorValue(const security_record& s, int item, float* value) const {
  static const struct { int item; const char* name; int line; } kIndicators[] = {
      {61, "KDJ", 2}, {62, "RSI", 0}, {63, "DMI", 2}, {64, "WR", 0}, {65, "VR", 0}};
  CalcInterface* engine = g_CalcInterface;
  if (!engine || !value) return 0;
  const char* name = nullptr;
  int line = 0;
  for (const auto& k : kIndicators)
    if (k.item == item) name = k.name, line = k.line;
  if (!name) return 0;
  // One byte longer than the record's field, because a code that fills the field has no ending
  // zero.
  char code[sizeof s.code + 1] = {};
  std::memcpy(code, s.code, strnlen(s.code, sizeof s.code));
  // The result is the number of points loaded. It sizes the buffers and locates the newest point,
  // at n - 1. The adjusted-price option comes from the check box at the moment of each call.
  const long n = engine->InputDataInfo(code, (short)s.market, 4, (short)140,
                                       (unsigned char)(m_exact.GetCheck() == BST_CHECKED ? 1 : 0), 0);
  if (n <= 0) return 0;
  const long number = engine->GetIndexNo(ZELTAR_GROUP_INDICATOR, name);
  if (number < 0) return 0;
  float* lines[50] = {};
  // Every exit above comes before these allocations and none lies between here and the release
  // loop; a new early return in between would leak the buffers.
  for (float*& p : lines) p = engine->Allocfloat((short)n);
  int ok = 0;
  // A failed calculation leaves no value, whatever the line holds.
  if (engine->Calc(ZELTAR_GROUP_INDICATOR, number, lines) == 0 && lines[line]) {
    // This bit pattern is treated as "no value at this point". It is compared as bits because,
    // read as a float, it is just a very large negative number and would satisfy any "小于"
    // condition.
    std::uint32_t bits;
    std::memcpy(&bits, &lines[line][n - 1], 4);
    if (bits != 0xF8F8F8F8u) {
      *value = lines[line][n - 1];
      ok = 1;
    }
  }
  for (float* p : lines) engine->Freefloat(p);
  return ok;
}

// Computes the item's figure for one security and compares it with the threshold, returning 1 if
// the condition holds. A figure that cannot be formed gives 0 whatever the comparison, so under
// AND the security is dropped and under OR the other conditions can still select it.
int CCustomXgDlg::EvaluateCondition(const security_record& s, const xg_cus_record& c, const quote_record& q) const {
  const custom_xg_item* item = FindCustomXgItem(c.item);
  if (!item) return 0;
  // Callers name a finance figure by its byte offset, which starts at 92 with four bytes per
  // value: 92 is finance[0] and 152 is finance[15].
  auto fin = [&](int offset) { return s.finance[(offset - 92) / 4]; };
  const float total = fin(92), circ = s.float_shares;
  const bool index = IsIndexSecurity(&s) != 0;
  double v = 0;
  bool has = true;
  // For quote figures that mean nothing at zero. Anything below 0.0001 clears has, so a security
  // without a price today does not pass "现价 小于 5".
  auto positive = [&](double x) {
    if (x < 0.0001) has = false;
    return x;
  };
  switch (c.item) {
    case 0: v = total; break;
    case 1: v = circ; break;
    case 4: v = fin(108); break;
    case 5: v = fin(112); break;
    // Leaves out the share count that item 5 reports: at a price of 10 with 50000 in total and
    // 10000 of those, the value is 400000. Shares in units of ten thousand times a price give the
    // 万元 of the item.
    case 7: v = (double)q.last * (total - fin(112)); break;
    case 8: v = (double)q.last * circ; break;
    case 9: v = fin(120); break;
    case 10: v = fin(124); break;
    case 11: v = fin(132); break;
    case 12: v = fin(136); break;
    case 13: v = fin(140); break;
    case 14: v = fin(144); break;
    case 15: case 30: v = fin(148); break;
    case 16: v = fin(164); break;
    case 17: v = fin(168); break;
    case 18: v = fin(172); break;
    case 19: v = fin(176); break;
    case 20: v = fin(180); break;
    case 21: v = fin(184); break;
    case 22: v = fin(196); break;
    case 23: v = fin(200); break;
    case 24: v = fin(152); break;
    // Computed from fin(152) when both it and the share count are usable, otherwise the per-share
    // figure at 204 is taken.
    case 25: v = total > 1 && std::fabs(fin(152)) > 0.0001f ? fin(152) / total : fin(204); break;
    case 26: v = total > 1 ? fin(148) / total : 0; break;
    case 27: v = total > 1 ? fin(200) / total : 0; break;
    case 28: v = total > 1 ? fin(196) / total : 0; break;
    case 29:
      // Written as a negated "greater than" so that a NaN divisor is rejected as well, not only a
      // small one.
      if (index || !(fin(120) > 1)) return 0;
      v = (double)fin(152) * 100 / fin(120);
      break;
    case 31: v = fin(156); break;
    case 32: v = fin(188); break;
    case 33: v = fin(192); break;
    case 34:
      if (index || !(fin(152) > 1)) return 0;
      v = (double)fin(196) / fin(152) * 100;
      break;
    case 40: v = positive(q.last); break;
    case 41: v = positive(q.high); break;
    case 42: v = positive(q.low); break;
    case 43: v = positive(q.open); break;
    case 44: v = positive(q.prev_close); break;
    case 45: v = positive((double)q.volume); break;
    case 46: v = positive(q.amount); break;
    case 47:
      if (!(q.prev_close > 0.0001f)) return 0;
      // Without a last price the change counts as 0 instead of -100. A previous close of 10 and a
      // last price of 10.5 give 5.
      v = q.last >= 0.0001f ? ((double)q.last - q.prev_close) / q.prev_close * 100 : 0;
      break;
    case 48:
      if (!(q.prev_close > 0)) return 0;
      v = q.high > 0.0001f && q.low > 0.0001f ? ((double)q.high - q.low) / q.prev_close * 100 : 0;
      break;
    case 49: {
      // Annualised earnings need the months the report covers: none without them.
      if (index || !(total > 1) || !(s.report_months > 0.0001f)) return 0;
      // Earnings of 3000 over 6 months with 10000 shares give 3000 * 12 / 6 / 10000 = 0.6 a share;
      // a price of 12 then gives a ratio of 20. Losses and near-zero earnings have no ratio and
      // fail the condition.
      const double e = (double)fin(196) * 12 / s.report_months / total;
      if (!(e > 0.0001) || !(q.last > 0.0001f)) return 0;
      v = q.last / e;
      break;
    }
    case 50:
      if (index || !((double)circ * 10000 > 1)) return 0;
      // circ counts ten thousands of shares, so circ * 10000 shares and the factor 100 for percent
      // reduce to circ * 100. A volume of 50000 at 100 shares each, with circ 10000, gives 5000000
      // / 1000000 = 5.
      v = (double)s.volume_unit * (double)q.volume / ((double)circ * 100);
      break;
    case 51: {
      if (index) return 0;
      trading_sessions ts{};
      GetDefaultSessions(s.market == 1 ? 1 : 0, &ts);
      // The ratio sets today's average volume per minute against the stored one: 120000 after 60
      // minutes against 1000 gives 2. Before the first trading minute there is nothing to divide
      // by and the condition fails.
      const int m = CurrentTradeMinute(ts);
      const double a = s.avg_minute_volume;
      if (m <= 0 || !(a > 0)) return 0;
      v = (double)q.volume / m / a;
      break;
    }
    case 60: {
      // DaysSinceListing takes a table number, so the record is looked up again by code and
      // market.
      const int number = g_StockTable ? g_StockTable->FindIndex(s.code, s.market) : -1;
      if (number < 0) return 0;
      v = DaysSinceListing(number);
      break;
    }
    case 61: case 62: case 63: case 64: case 65: {
      float f = 0;
      if (!GetIndicatorValue(s, c.item, &f)) return 0;
      v = f;
      break;
    }
    default: return 0;
  }
  // Stops figures marked unusable and any infinite or NaN result before they reach the comparison.
  if (!has || !std::isfinite(v)) return 0;
  // Must follow the same kind rule as the editor when it wrote the bytes.
  const double t = item->kind == 0 ? (double)ThresholdFloat(c) : (double)ThresholdInt(c);
  switch (c.comparison) {
    case 0: return v > t ? 1 : 0;
    // Equality allows a difference below 0.0001 to absorb rounding: 10.00005 equals 10, but 10.004
    // does not, even though both show as 10.00.
    case 1: return std::fabs(v - t) < 0.0001 ? 1 : 0;
    case 2: return v < t ? 1 : 0;
    default: return 0;
  }
}

// Switches the window between editing and running. The inputs are disabled so that messages
// handled during a run cannot change the condition list being walked or start a second run; only
// the close button stays usable, relabelled as stop.
void CCustomXgDlg::SetRunning(bool running) {
  m_running = running;
  m_idle = !running;
  const BOOL on = running ? FALSE : TRUE;
  for (CWnd* w : std::initializer_list<CWnd*>{&m_tabs, &m_items, &m_conditions, &m_add, &m_edit, &m_delete, &m_load,
                                              &m_save, &m_and, &m_or, &m_run, &m_exact, &m_scopeBtn, &m_toBlock})
    w->EnableWindow(on);
  m_close.SetWindowText(running ? "停止选股" : "关闭");
  // The button that started the run has just been disabled, so the focus moves to the one that
  // still responds to the keyboard.
  if (running) m_close.SetFocus();
}

void CCustomXgDlg::OnChangeScope() {
  if (m_running || !ChangeXgScope(this, &m_scope)) return;
  m_scopeText.SetWindowText(ScopeText(m_scope.data(), (int)m_scope.size()));
}

void CCustomXgDlg::OnToBlock() {
  int block = -1;
  // The block is chosen before the run starts, so cancelling the choice costs no computation and
  // leaves the last results in place.
  if (!m_running && ChooseXgTargetBlock(this, &block)) RunScreening(block);
}

// Runs on the calling thread and returns when the screening is finished or stopped. The checks for
// an empty list and an empty scope come before any state changes, so a refused run keeps the
// earlier results and display.
void CCustomXgDlg::RunScreening(int block) {
  if (m_running) return;
  if (m_list.records.empty()) {
    AppMessageBox(GetSafeHwnd(), "请设定选股条件!", MB_OK | MB_ICONINFORMATION);
    return;
  }
  std::vector<std::int16_t> scope(6000, -1);
  const int n = CollectSecurities(m_scope.data(), (int)m_scope.size(), scope.data(), 6000);
  // Cuts the buffer down to the entries filled in, and treats a negative count as none. Later code
  // uses its size both as the progress range and as the base of the percentage.
  scope.resize((std::size_t)std::clamp(n, 0, 6000));
  if (scope.empty()) {
    AppMessageBox(GetSafeHwnd(), "请选定选股范围!或选股范围中没有股票!", MB_OK | MB_ICONWARNING);
    return;
  }
  const bool useOr = m_or.GetCheck() == BST_CHECKED;
  m_count.SetWindowText(FormatInt((int)scope.size(), 0));
  m_selected.SetWindowText("0");
  m_progress.SetRange32(0, (int)scope.size());
  m_progress.SetStep(1);
  m_progress.SetPos(0);
  m_results.clear();
  // Set before the quote refresh and the loop, since the loop takes m_running == false as a
  // request to stop.
  SetRunning(true);
  RefreshAllQuotesIfStale(600);
  CCalcBusyGuard busy;
  m_status.SetText("正在进行选股...");
  bool stopped = false;
  for (int i = 0; i < (int)scope.size(); ++i) {
    // Polls before every second security, at 0, 2, 4 and so on. The pumped messages can reach
    // OnCancel, which clears m_running, so the flag must be tested after the pump; at most two
    // securities are computed between polls.
    if (i % 2 == 0) {
      if (m_onPoll) m_onPoll(i);
      PumpMessages();
      if (!m_running) {
        stopped = true;
        break;
      }
    }
    // A number without a record is passed over but still advances the progress bar.
    const security_record* s = g_StockTable ? g_StockTable->GetStockByIndex(scope[(std::size_t)i]) : nullptr;
    if (s) {
      quote_record q{};
      g_StockTable->GetQuote(s, &q);
      // AND starts from true and the first failing condition ends it; OR starts from false and the
      // first one that holds ends it. The list is known not to be empty, so AND cannot select a
      // security untested.
      bool selected = !useOr;
      for (const xg_cus_record& c : m_list.records) {
        const int holds = EvaluateCondition(*s, c, q);
        if (useOr && holds) {
          selected = true;
          break;
        }
        if (!useOr && !holds) {
          selected = false;
          break;
        }
      }
      if (selected) {
        m_results.push_back(scope[(std::size_t)i]);
        char share[48];
        // The number selected and its share of the whole scope, not of the part done so far: 12
        // out of 3000 shows "12/0.4%".
        std::snprintf(share, sizeof share, "%d/%.1f%%", (int)m_results.size(),
                      (double)m_results.size() * 100.0 / (double)scope.size());
        m_selected.SetWindowText(share);
      }
    }
    m_progress.StepIt();
  }
  // Released here instead of at the end of the function, so the window is restored and the block
  // saved outside the busy period.
  busy.Release();
  SetRunning(false);
  // A stopped run discards its partial hits and returns before SaveXgResults, leaving the target
  // block untouched.
  if (stopped) {
    m_results.clear();
    m_progress.SetPos(0);
    m_selected.SetWindowText("");
    m_status.SetText("");
    return;
  }
  m_status.SetText("选股完毕.");
  // Called even when nothing was selected, so a completed run without hits passes on an empty
  // result.
  SaveXgResults(block, m_results);
}

void CCustomXgDlg::OnCancel() {
  // m_idle covers the time between the stop request and the end of the loop: m_running is already
  // false then, but a second press must not close a dialog whose run is still on the stack.
  if (m_running || !m_idle) {
    m_running = false;   // the run stops at its next poll
    return;
  }
  // Posted, not sent, so the main window deals with the closed dialog after this handler has
  // returned. Without a main window the dialog ends itself.
  if (HWND main = GetMainWindowHandle()) ::PostMessage(main, kModelessClosed, (WPARAM)GetSafeHwnd(), 0);
  else EndDialog(IDCANCEL);
}

// Routes tab, item list and button notifications to the handlers; whatever is not handled here
// goes on to CDialog.
LRESULT CCustomXgDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NOTIFY && lParam) {
    const NMHDR* h = reinterpret_cast<const NMHDR*>(lParam);
    if (h->idFrom == IDC_TABS && h->code == TCN_SELCHANGE) return ShowTab(m_tabs.GetCurSel()), 0;
    if (h->idFrom == IDC_ITEMS && h->code == LVN_ITEMCHANGED) {
      const NMLISTVIEW* lv = reinterpret_cast<const NMLISTVIEW*>(lParam);
      // Only the line gaining the selection is recorded. The notice for the line losing it is
      // ignored, so it cannot overwrite the new choice.
      if (lv->uNewState & LVIS_SELECTED) m_item = lv->iItem;
      return 0;
    }
    if (h->idFrom == IDC_ITEMS && h->code == NM_DBLCLK) return OnAdd(), 0;
  }
  if (message == WM_COMMAND) {
    const UINT id = LOWORD(wParam), code = HIWORD(wParam);
    if (id == IDC_LIST && code == LBN_DBLCLK) return OnEdit(), 0;
    if (code == BN_CLICKED) {
      switch (id) {
        case IDC_ADD: OnAdd(); return 0;
        case IDC_EDIT: OnEdit(); return 0;
        case IDC_DELETE: OnDelete(); return 0;
        case IDC_SAVE: OnSave(); return 0;
        case IDC_LOAD: OnLoad(); return 0;
        case IDC_RUN: RunScreening(-1); return 0;
        case IDC_SCOPE: OnChangeScope(); return 0;
        case IDC_TO_BLOCK: OnToBlock(); return 0;
        default: break;
      }
    }
  }
  return CDialog::WindowProc(message, wParam, lParam);
}
