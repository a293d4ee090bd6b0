// The indicator template dialog: listing, deleting, saving as, replacing and binding.
#include "formula/index_template_dlg.h"

#include <QImage>
#include <QPainter>
#include <QTabBar>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "common/app_msgbox.h"
#include "common/trading_time.h"
#include "data/records.h"
#include "data/stock_table.h"
#include "platform/core/gbk.h"

// The tab control of the dialog: a Qt tab bar telling its parent about a new tab.
class CTemplateTabCtrl : public CQtCtrl {
public:
  // Negative code cast to UINT because the notification header's code field is unsigned;
  // WindowProc compares against the same value.
  static constexpr UINT TCN_SELCHANGE = (UINT)-551;
  BOOL Create(const RECT& r, CWnd* parent, UINT id) {
    auto* bar = new QTabBar;
    m_bar = bar;
    // The signal also fires for changes made by code, so m_quiet lets only the user's own tab
    // changes reach the parent.
    QObject::connect(bar, &QTabBar::currentChanged, this, [this](int) {
      if (!m_quiet) NotifyParent(TCN_SELCHANGE);
    });
    return CreateHosted(bar, "", WS_CHILD | WS_VISIBLE, r, parent, id);
  }
  void AddTab(const std::string& text) {
    // Adding the first tab to an empty bar makes it current and fires currentChanged; without the
    // flag the dialog would refill its list in the middle of OnInitDialog.
    m_quiet = true;
    m_bar->addTab(QString::fromStdString(text));
    m_quiet = false;
  }
  int GetCurSel() const { return m_bar->currentIndex(); }
  void SetCurSel(int i) {
    m_quiet = true;
    m_bar->setCurrentIndex(i);
    m_quiet = false;
  }
  int GetCount() const { return m_bar->count(); }
  std::string GetTabText(int i) const { return m_bar->tabText(i).toStdString(); }

private:
  QTabBar* m_bar = nullptr;
  bool m_quiet = false;
};

namespace {

std::string Field(const char* f, std::size_t n) { return GbkToUtf8(std::string(FieldText(f, n))); }

// Folds ASCII letters only and compares everything else byte by byte, so "MACD1" equals "macd1".
// Both strings must end in a zero byte.
bool SameNoCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    unsigned char x = (unsigned char)*a, y = (unsigned char)*b;
    if (x >= 'A' && x <= 'Z') x = (unsigned char)(x + 32);
    if (y >= 'A' && y <= 'Z') y = (unsigned char)(y + 32);
    if (x != y) return false;
    if (!x) return true;
  }
}

std::string NameOf(const index_template& t) { return std::string(FieldText(t.name, sizeof t.name)); }

// One strip holds two 16-pixel images: index 0 for template rows, index 1 for binding rows. The
// magenta background must match the mask colour passed to m_images.Add.
QImage ListIcons() {
  QImage strip(32, 16, QImage::Format_RGB32);
  strip.fill(QColor(255, 0, 255));
  QPainter p(&strip);
  p.setPen(QColor(0, 64, 128));
  p.setBrush(QColor(180, 210, 240));
  p.drawRect(1, 2, 13, 11);   // a template: a chart in windows
  p.drawLine(1, 8, 14, 8);
  p.setBrush(QColor(250, 220, 120));
  p.drawEllipse(18, 2, 11, 11);   // a bound security
  return strip;
}

}  // namespace

// Takes a snapshot of the global tables. The counts are clamped to the array sizes, so later loops
// stay inside the copies even if a global count is out of range.
CIndexTemplateDlg::CIndexTemplateDlg(CWnd* parent) : CDialog(IDD, parent) {
  SetInitialSize(430, 330);
  std::memcpy(m_templates, g_IndexTemplates, sizeof m_templates);
  m_count = std::clamp(g_IndexTemplateCount, 0, kMaxIndexTemplates);
  std::memcpy(m_bindings, g_TemplateBindings, sizeof m_bindings);
  m_bindCount = std::clamp(g_TemplateBindingCount, 0, kMaxTemplateBindings);
}

// m_tabs is null until OnInitDialog has run, and deleting null does nothing.
CIndexTemplateDlg::~CIndexTemplateDlg() { delete m_tabs; }

// saveAs wins when both flags are set. Call this before the dialog is created, because
// OnInitDialog picks the tabs, captions and visible controls from the mode.
void CIndexTemplateDlg::SetTarget(int saveAs, int bind) { m_mode = saveAs ? kSaveAs : bind ? kBind : kManage; }

void CIndexTemplateDlg::SetCurrentTemplate(const index_template* t) {
  if (t) m_current = *t;
}

// Keeps the pointer, not a copy, so the record must stay valid until OnOK has built the binding.
void CIndexTemplateDlg::SetStock(const security_record* s) { m_stock = s; }

// Window 0 is the main chart and the rest are sub-charts. With three windows holding MA, VOL and
// MACD, the text ends in "主:MA 副:VOL,MACD,", trailing comma included. The window count is clamped
// to 0..10 before it indexes formula.
std::string CIndexTemplateDlg::TemplateContent(const index_template& t) {
  const int n = std::clamp<int>(t.windowCount, 0, 10);
  std::string s = "周期:" + PeriodName(t.period, "未绑定") + "主:";
  const std::string main = n > 0 ? Field(t.formula[0], 32) : std::string();
  s += main.empty() ? "无" : main;
  s += " 副:";
  if (n <= 1) {
    s += "无";
  } else {
    for (int w = 1; w < n; ++w) s += Field(t.formula[w], 32) + ",";
  }
  return s;
}

std::string CIndexTemplateDlg::BindingSecurity(const template_binding& b) {
  // One byte longer than the 13 copied, so the code is terminated even when the field is full.
  char code[14] = {};
  std::memcpy(code, b.code, 13);
  const security_record* s = g_StockTable ? g_StockTable->FindStock(code, b.market) : nullptr;
  if (!s) return "空";
  return Field(s->name, sizeof s->name) + "(" + std::string(FieldText(s->code, sizeof s->code)) + ")";
}

// Rebuilds columns and rows for the current tab. Row i shows table entry i, and OnDelete, OnSave
// and OnOK rely on that to use a row number as an index. A negative select leaves no row selected.
void CIndexTemplateDlg::Refill(int select) {
  m_list.DeleteAllItems();
  while (m_list.GetColumnCount() > 0) m_list.DeleteColumn(0);
  if (m_tab == 0) {
    m_list.InsertColumn(0, "模板名称", LVCFMT_LEFT, 100);
    m_list.InsertColumn(1, "组成内容", LVCFMT_LEFT, 270);
    for (int i = 0; i < m_count; ++i) {
      const int row = m_list.InsertItem(i, Field(m_templates[i].name, 32), 0);
      m_list.SetItemText(row, 1, TemplateContent(m_templates[i]));
    }
  } else {
    m_list.InsertColumn(0, "证券名称", LVCFMT_LEFT, 130);
    m_list.InsertColumn(1, "绑定模板", LVCFMT_LEFT, 230);
    for (int i = 0; i < m_bindCount; ++i) {
      const int row = m_list.InsertItem(i, BindingSecurity(m_bindings[i]), 1);
      m_list.SetItemText(row, 1, Field(m_bindings[i].templateName, 32));
    }
  }
  const int rows = m_list.GetItemCount();
  if (select >= 0 && rows > 0) {
    // After the last of three rows is deleted, select is 2 but only rows 0 and 1 remain, so row 1
    // is selected.
    const int r = std::min(select, rows - 1);
    m_list.SetItemState(r, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    m_list.EnsureVisible(r);
  }
}

// SetCurSel sends no notification, so the tab number and the list are updated here by hand.
void CIndexTemplateDlg::SelectTab(int tab) {
  if (!m_tabs || tab < 0 || tab >= m_tabs->GetCount()) return;
  m_tabs->SetCurSel(tab);
  m_tab = tab;
  Refill(-1);
}

BOOL CIndexTemplateDlg::OnInitDialog() {
  m_tabs = new CTemplateTabCtrl;
  m_tabs->Create(RECT{8, 8, 422, 30}, this, IDC_TABS);
  m_list.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS,
                RECT{8, 32, 422, 250}, this, IDC_LIST);
  m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
  m_images.Create(16, 16);
  m_images.Add(ListIcons(), RGB(255, 0, 255));
  m_list.SetImageList(&m_images, LVSIL_SMALL);
  m_name.Create(WS_CHILD | WS_TABSTOP | ES_AUTOHSCROLL, RECT{8, 258, 200, 282}, this, IDC_NAME);
  m_name.SetLimitText(31);
  m_bindPeriod.Create("绑定周期", WS_CHILD | WS_TABSTOP | BS_AUTOCHECKBOX, RECT{210, 258, 300, 282}, this,
                      IDC_BIND_PERIOD);
  m_delete.Create("删除", WS_CHILD | WS_VISIBLE | WS_TABSTOP, RECT{170, 294, 250, 320}, this, IDC_DELETE);
  m_ok.Create("确定", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, RECT{256, 294, 336, 320}, this, IDOK);
  m_cancel.Create("取消", WS_CHILD | WS_VISIBLE | WS_TABSTOP, RECT{342, 294, 422, 320}, this, IDCANCEL);
  m_tabs->AddTab("指标模板信息");
  // Only manage mode gets the bindings tab; in the other modes SelectTab(1) fails its count check
  // and the list always shows templates.
  if (m_mode == kManage) m_tabs->AddTab("证券绑定信息");
  m_tabs->SetCurSel(0);
  m_tab = 0;
  switch (m_mode) {
    case kBind:
      SetWindowText("当前证券绑定到指标模板");
      m_delete.SetWindowText("删除");
      break;
    case kSaveAs:
      SetWindowText("另存为指标模板");
      // The name box and the period check box were created hidden, and only this mode shows them.
      m_name.ShowWindow(SW_SHOW);
      m_bindPeriod.ShowWindow(SW_SHOW);
      // The same button now saves under a new name, and the OK button replaces the selected
      // template.
      m_delete.SetWindowText("保存");
      m_ok.SetWindowText("替换");
      break;
    case kManage:
      SetWindowText("指标模板管理");
      m_delete.SetWindowText("删除");
      break;
  }
  Refill(-1);
  return CDialog::OnInitDialog();
}

// Writes first and copies to the globals afterwards, so memory never holds tables that failed to
// reach the files. If the template file fails, the binding file isn't attempted. A false result
// makes OnOK keep the dialog open.
bool CIndexTemplateDlg::Commit() {
  if (!WritePriPackFrom(m_templates, m_count) || !WritePriBandFrom(m_bindings, m_bindCount)) {
    AppMessageBox(GetSafeHwnd(), "指标模板文件保存失败,请检查用户目录是否可写!", MB_OK | MB_ICONWARNING);
    // The globals stay as they were; the file written before the failure is put back.
    WritePriPack();
    return false;
  }
  std::memcpy(g_IndexTemplates, m_templates, sizeof m_templates);
  g_IndexTemplateCount = m_count;
  std::memcpy(g_TemplateBindings, m_bindings, sizeof m_bindings);
  g_TemplateBindingCount = m_bindCount;
  return true;
}

// Deletes in the copies only: OK writes the result through Commit, while cancelling drops it.
void CIndexTemplateDlg::OnDelete() {
  if (m_mode == kSaveAs) {
    OnSave();
    return;
  }
  if (m_mode != kManage) return;
  const int sel = m_list.GetNextItem(-1, LVNI_SELECTED);
  if (sel < 0) {
    AppMessageBox(GetSafeHwnd(), "请在列表中进行选择!", MB_OK | MB_ICONINFORMATION);
    return;
  }
  if (m_tab == 0 && sel < m_count) {
    const std::string name = NameOf(m_templates[sel]);
    // Bindings refer to a template by name, so those naming the deleted one go with it. The rest
    // are packed in place, which works because kept never passes i: with four bindings and a match
    // at 1, entries 2 and 3 move to 1 and 2, kept ends at 3 and slot 3 is cleared.
    int kept = 0;
    for (int i = 0; i < m_bindCount; ++i) {
      // The extra byte terminates a name that fills all 32 bytes, as SameNoCase needs.
      char nm[33] = {};
      std::memcpy(nm, m_bindings[i].templateName, 32);
      if (!SameNoCase(nm, name.c_str())) m_bindings[kept++] = m_bindings[i];
    }
    for (int i = kept; i < m_bindCount; ++i) std::memset(&m_bindings[i], 0, sizeof m_bindings[i]);
    m_bindCount = kept;
    // Closes the gap while keeping the order, then clears the freed last slot so no old entry
    // lingers behind the count.
    for (int i = sel; i + 1 < m_count; ++i) m_templates[i] = m_templates[i + 1];
    std::memset(&m_templates[--m_count], 0, sizeof(index_template));
  } else if (m_tab == 1 && sel < m_bindCount) {
    for (int i = sel; i + 1 < m_bindCount; ++i) m_bindings[i] = m_bindings[i + 1];
    std::memset(&m_bindings[--m_bindCount], 0, sizeof(template_binding));
  }
  // The same row number now holds the next entry, so repeated deletes walk down the list.
  Refill(sel);
}

// Adds the chart's current windows as a new template and writes the template file at once, without
// going through Commit; bindings are not touched. A name already in use turns the save into a
// replacement.
void CIndexTemplateDlg::OnSave() {
  std::string name = Utf8ToGbk(m_name.GetText());
  char buf[256] = {};
  std::snprintf(buf, sizeof buf, "%s", name.c_str());
  // Trimming comes before the empty test, so that a name reduced to nothing by it is refused.
  TrimLine(buf);
  if (!buf[0]) {
    AppMessageBox(GetSafeHwnd(), "请输入新增的模板名称!", MB_OK | MB_ICONINFORMATION);
    return;
  }
  index_template t = m_current;
  // Period -1 marks a template that isn't tied to a period.
  if (m_bindPeriod.GetCheck() != BST_CHECKED) t.period = -1;
  std::memset(t.name, 0, sizeof t.name);
  CopyGbkField(t.name, sizeof t.name, buf);
  for (int i = 0; i < m_count; ++i) {
    // Compares the name as stored in the field, not as typed, so two long names that become equal
    // when fitted count as the same.
    if (SameNoCase(NameOf(m_templates[i]).c_str(), NameOf(t).c_str())) {
      m_list.SetItemState(i, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
      // With the matching row selected, OnOK asks for confirmation and replaces that template;
      // answering no leaves this dialog open.
      OnOK();
      return;
    }
  }
  // Templates held back (their formulas unknown here) keep their room in the file.
  if (m_count >= kMaxIndexTemplates - HeldTemplateCount()) {
    char msg[128];
    std::snprintf(msg, sizeof msg, "最多允许建立%d个模板!\r\n请使用模板管理功能整理!", kMaxIndexTemplates);
    AppMessageBox(GetSafeHwnd(), msg, MB_OK | MB_ICONINFORMATION);
    return;
  }
  m_templates[m_count] = t;
  ++m_count;
  index_template table[kMaxIndexTemplates];
  std::memcpy(table, g_IndexTemplates, sizeof table);
  // Clamping to one below the maximum guarantees room for the entry appended next.
  int n = std::clamp(g_IndexTemplateCount, 0, kMaxIndexTemplates - 1);
  table[n++] = t;
  if (!WritePriPackFrom(table, n)) {
    // Nothing changed: the old file stays, the dialog stays open.
    std::memset(&m_templates[--m_count], 0, sizeof(index_template));
    AppMessageBox(GetSafeHwnd(), "指标模板文件保存失败,请检查用户目录是否可写!", MB_OK | MB_ICONWARNING);
    return;
  }
  // Reached only after a successful write; until then the new entry existed only in the local
  // table and the dialog's copy.
  std::memcpy(g_IndexTemplates, table, sizeof table);
  g_IndexTemplateCount = n;
  EndDialog(IDOK);
}

// Save-as replaces the selected template, bind appends a binding, and manage mode goes straight to
// Commit with its deletions. The dialog closes only when Commit succeeds.
void CIndexTemplateDlg::OnOK() {
  const int sel = m_list.GetNextItem(-1, LVNI_SELECTED);
  if (m_mode == kSaveAs) {
    if (sel < 0 || m_tab != 0 || sel >= m_count) {
      AppMessageBox(GetSafeHwnd(), "请在列表中选中要替换的模板!", MB_OK | MB_ICONINFORMATION);
      return;
    }
    if (AppMessageBox(GetSafeHwnd(), "确定要替换吗?", MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    index_template t = m_current;
    if (m_bindPeriod.GetCheck() != BST_CHECKED) t.period = -1;
    // The replaced template keeps its own name, so bindings that refer to it by name still find
    // it.
    std::memcpy(t.name, m_templates[sel].name, sizeof t.name);
    m_templates[sel] = t;
    Refill(sel);
  } else if (m_mode == kBind) {
    if (sel < 0 || m_tab != 0 || sel >= m_count) {
      AppMessageBox(GetSafeHwnd(), "请在列表中选中要绑定的模板!", MB_OK | MB_ICONINFORMATION);
      return;
    }
    // Ends silently, with the dialog still open, when no security was set or the table is full;
    // the room for held-back bindings is subtracted from the limit.
    if (!m_stock || m_bindCount >= kMaxTemplateBindings - HeldBindingCount()) return;
    template_binding b{};
    b.market = m_stock->market;
    // At most 12 bytes are copied, leaving byte 12 for the terminator.
    std::memcpy(b.code, m_stock->code, std::min(sizeof m_stock->code, (std::size_t)12));
    b.code[12] = 0;
    std::memcpy(b.templateName, m_templates[sel].name, sizeof b.templateName);
    b.templateName[31] = 0;
    m_bindings[m_bindCount++] = b;
  }
  if (!Commit()) return;
  EndDialog(IDOK);
}

LRESULT CIndexTemplateDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && LOWORD(wParam) == IDC_DELETE && HIWORD(wParam) == BN_CLICKED) {
    OnDelete();
    return 0;
  }
  if (message == WM_NOTIFY) {
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    if (hdr && hdr->idFrom == IDC_TABS && hdr->code == CTemplateTabCtrl::TCN_SELCHANGE && m_tabs) {
      // m_tab must change before Refill, which chooses columns and rows by it.
      m_tab = m_tabs->GetCurSel();
      Refill(-1);
      return 0;
    }
    // Double-clicking a row acts as OK when saving or binding; in manage mode it falls through to
    // the base class.
    if (hdr && hdr->idFrom == IDC_LIST && hdr->code == NM_DBLCLK && m_mode != kManage) {
      OnOK();
      return 0;
    }
  }
  return CDialog::WindowProc(message, wParam, lParam);
}
