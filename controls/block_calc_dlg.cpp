// The sector calculation dialog: two groups, one operation, the result list
// and its saving into a user's list.
#include "controls/block_calc_dlg.h"

#include <algorithm>
#include <cstdio>

#include <QImage>

#include "common/app_msgbox.h"
#include "common/view_switch.h"
#include "controls/change_scope_dlg.h"
#include "controls/select_block_dlg.h"
#include "data/block.h"
#include "data/block_edit.h"
#include "data/stock_table.h"
#include "platform/core/gbk.h"
#include "platform/core/message.h"
#include "common/state/main_window.h"

namespace {

// The main frame's message from a closing modeless window.
constexpr UINT kModelessClosed = 167;

// The static is built on the first call and handed out by reference, so what SetOpener assigns is
// the same object OnResultDoubleClick later tests and calls. Until something is assigned it is
// empty and converts to false.
std::function<void(const char*, int)>& Opener() {
  static std::function<void(const char*, int)> f;
  return f;
}

// The one row icon: a small filled square.
QImage RowIcon() {
  QImage img(16, 16, QImage::Format_RGB32);
  // The background has to equal the mask colour given to m_images.Add in OnInitDialog; that match
  // is what makes it transparent around the 8 by 8 square (pixels 4 to 11).
  img.fill(qRgb(255, 0, 255));
  for (int y = 4; y <= 11; ++y)
    for (int x = 4; x <= 11; ++x) {
      const bool edge = y == 4 || y == 11 || x == 4 || x == 11;
      img.setPixel(x, y, edge ? qRgb(0, 0, 128) : qRgb(96, 160, 255));
    }
  return img;
}

}  // namespace

void CBlockCalcDlg::SetOpener(std::function<void(const char*, int)> open) { Opener() = std::move(open); }

CBlockCalcDlg::CBlockCalcDlg(CWnd* parent) : CDialog(IDD, parent) {
  SetInitialSize(340, 360);
  // A negative kind marks a group as not chosen. OnCalculate and SetGroup both test for it, so a
  // kind left at 0 would pass as a real choice.
  for (scope_entry& g : m_groups) g.kind = -1;
}

BOOL CBlockCalcDlg::OnInitDialog() {
  SetWindowText("股票组合计算");
  const DWORD child = WS_CHILD | WS_VISIBLE, tab = child | WS_TABSTOP;
  m_group1.Create("选择组合一", tab, RECT{10, 10, 100, 34}, this, IDC_GROUP1);
  m_labels[0].Create("", child, RECT{110, 14, 330, 32}, this, IDC_GROUP1_LABEL);
  m_group2.Create("选择组合二", tab, RECT{10, 40, 100, 64}, this, IDC_GROUP2);
  m_labels[1].Create("", child, RECT{110, 44, 330, 62}, this, IDC_GROUP2_LABEL);
  m_operation.Create(tab | CBS_DROPDOWNLIST | WS_VSCROLL, RECT{10, 72, 120, 200}, this, IDC_OPERATION);
  m_calc.Create("开始计算", tab, RECT{130, 70, 210, 94}, this, IDC_CALC);
  m_resultLabel.Create("计算结果", child, RECT{10, 102, 330, 120}, this, IDC_RESULT_LABEL);
  m_list.Create(tab | WS_BORDER | LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SINGLESEL | LVS_SHOWSELALWAYS,
                RECT{10, 122, 330, 314}, this, IDC_RESULT);
  m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
  m_list.InsertColumn(0, "", LVCFMT_LEFT, 120);
  m_images.Create(16, 16);
  m_images.Add(RowIcon(), RGB(255, 0, 255));
  m_list.SetImageList(&m_images, LVSIL_SMALL);
  m_save.Create("存为板块", tab, RECT{160, 324, 240, 350}, this, IDC_SAVE);
  m_close.Create("关闭", tab, RECT{250, 324, 330, 350}, this, IDCANCEL);
  // The position in this list is the operation code that OnCalculate hands to CombineScopeGroups:
  // 0 union, 1 difference, 2 intersection. Reordering the strings would change what each entry
  // computes.
  for (const char* op : {"并集 (+)", "差集 (-)", "交集 (*)"}) m_operation.AddString(op);
  m_operation.SetCurSel(0);
  for (CColorLabel& l : m_labels) l.SetTextColor(0xFF0000).SetText("请选择...");
  return CDialog::OnInitDialog();
}

// Any nonzero which means group two. The last result and its list stay as they are until the next
// OnCalculate, so OnSave still writes the earlier result after a group changes.
void CBlockCalcDlg::SetGroup(int which, const scope_entry& e) {
  m_groups[which ? 1 : 0] = e;
  m_labels[which ? 1 : 0].SetText(e.kind < 0 ? "请选择..." : ScopeEntryName(e));
}

void CBlockCalcDlg::OnChooseGroup(int which) {
  CChangeScopeDlg dlg(this);
  dlg.singleChoice = 1;
  // Cancelling, or confirming with nothing selected, keeps the previous group.
  if (dlg.DoModal() != IDOK || dlg.m_count < 1) return;
  SetGroup(which, dlg.m_selection[0]);
}

void CBlockCalcDlg::OnCalculate() {
  if (m_groups[0].kind < 0 || m_groups[1].kind < 0) {
    AppMessageBox(GetSafeHwnd(), "请选择两个股票组合!", MB_OK | MB_ICONERROR);
    return;
  }
  // GetCurSel gives -1 when nothing is selected; the clamp turns that into 0, the union.
  const int op = std::clamp(m_operation.GetCurSel(), 0, 2);
  m_count = CombineScopeGroups(m_groups[0], m_groups[1], op, m_result.data(), (int)m_result.size());
  m_list.DeleteAllItems();
  for (int i = 0; i < m_count; ++i) {
    // An index without a record gets no row but still counts in m_count, so the label and the
    // saved list can hold more securities than the list shows. Row numbers therefore need not
    // match positions in m_result, which is why each row carries its own index.
    const security_record* s = g_StockTable ? g_StockTable->GetStockByIndex(m_result[(std::size_t)i]) : nullptr;
    if (!s) continue;
    char row[64];
    // The temporary strings live until the end of this full expression, so their c_str pointers
    // stay valid for the call. A row longer than 63 bytes is cut.
    std::snprintf(row, sizeof row, "%6s  %s", std::string(FieldText(s->code, sizeof s->code)).c_str(),
                  GbkToUtf8(FieldText(s->name, sizeof s->name)).c_str());
    const int at = m_list.InsertItem(m_list.GetItemCount(), row, 0);
    // Going through uint16 stops a negative index from being sign-extended: -5 is stored as 65531,
    // and OnResultDoubleClick narrows it back to -5.
    if (at >= 0) m_list.SetItemData(at, (std::uintptr_t)(std::uint16_t)m_result[(std::size_t)i]);
  }
  char label[48];
  std::snprintf(label, sizeof label, "计算结果,共%d只", m_count);
  m_resultLabel.SetWindowText(label);
}

void CBlockCalcDlg::OnSave() {
  if (m_count <= 0) return;
  CSelectBlockDlg chooser(this);
  chooser.chooserMode = 1;
  // The chooser's results start at -2 and the list numbers at 0, hence the + 2 below: -2 writes
  // list 0. Anything lower is no usable choice.
  if (chooser.DoModal() != IDOK || chooser.result < -2) return;
  if (!ConfirmBlockOverwrite(chooser.result)) return;
  // The list's file is replaced whole (a failed write keeps the old one).
  if (!WriteBlockFile(chooser.result + 2, m_result.data(), m_count)) {
    AppMessageBox(GetSafeHwnd(), "存盘错误,不能将结果存盘!可能无写权限或系统资源不足!", MB_OK | MB_ICONWARNING);
    return;
  }
  // The favourites and colour-sector marks follow the new contents at once.
  RebuildBlockCaches();
}

void CBlockCalcDlg::OnResultDoubleClick(int row) {
  // A double click on the empty part of the list arrives with row -1 and ends here.
  if (row < 0 || row >= m_list.GetItemCount() || !g_StockTable) return;
  const auto number = (std::int16_t)(std::uint16_t)m_list.GetItemData(row);
  const security_record* s = g_StockTable->GetStockByIndex(number);
  if (!s) return;
  const std::string code(FieldText(s->code, sizeof s->code));
  if (Opener()) Opener()(code.c_str(), s->market);
  else OpenSecurity(code.c_str(), (std::int16_t)s->market, 0);
}

// IDC_SAVE has the value of IDOK, so the save button arrives here through the base class. The base
// OnOK is not called, which keeps the dialog open after saving.
void CBlockCalcDlg::OnOK() { OnSave(); }

void CBlockCalcDlg::OnCancel() {
  // The frame destroys and deletes the window (its handle names it).
  if (HWND main = GetMainWindowHandle()) ::PostMessage(main, kModelessClosed, (WPARAM)GetSafeHwnd(), 0);
  else EndDialog(IDCANCEL);
}

LRESULT CBlockCalcDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    // Only these three buttons are dispatched here. Save and close carry the IDs of OK and Cancel
    // and reach OnOK and OnCancel through CDialog.
    switch (LOWORD(wParam)) {
      case IDC_GROUP1: OnChooseGroup(0); return 0;
      case IDC_GROUP2: OnChooseGroup(1); return 0;
      case IDC_CALC: OnCalculate(); return 0;
      default: break;
    }
  }
  if (message == WM_NOTIFY && lParam) {
    const NMHDR* h = reinterpret_cast<const NMHDR*>(lParam);
    // The cast to NMITEMACTIVATE holds only for this notification, so the control and the code are
    // checked first.
    if (h->idFrom == IDC_RESULT && h->code == NM_DBLCLK) {
      OnResultDoubleClick(reinterpret_cast<const NMITEMACTIVATE*>(lParam)->iItem);
      return 0;
    }
  }
  return CDialog::WindowProc(message, wParam, lParam);
}
