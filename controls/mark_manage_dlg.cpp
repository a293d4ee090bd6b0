// The marked securities and the window that clears them or opens one.
#include "controls/mark_manage_dlg.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <tuple>

#include "common/app_msgbox.h"
#include "data/records.h"
#include "data/stock_marks.h"
#include "data/stock_table.h"
#include "platform/core/gbk.h"

namespace {

// A note shown on one line: CR LF and lone breaks become blanks.
std::string OneLine(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // The CR of a CR LF pair is dropped and its LF gives the blank, so "a\r\nb" becomes "a b". A
    // lone CR, even as the last character, becomes a blank itself.
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += c == '\r' || c == '\n' ? ' ' : c;
  }
  return out;
}

}  // namespace

// Walks the table by stock number, keeps the marked rows and sorts them at the end. The lines hold
// copies of the texts, and the stock number leads back to the record.
std::vector<stock_mark_line> ListStockMarks() {
  std::vector<stock_mark_line> out;
  if (!g_StockTable) return out;
  // The home rows are numbered from 0 without a gap; extended numbers (10000
  // on) carry no marks.
  for (int n = 0; n < 10000; ++n) {
    const security_record* s = g_StockTable->GetStockByIndex(n);
    if (!s) break;
    // The later sort relies on kept rows having market 0 or 1 only.
    if (s->mark == 0 || s->market < 0 || s->market > 1) continue;
    stock_mark_line l;
    l.stock = n;
    l.code = std::string(FieldText(s->code, sizeof s->code));
    l.name = GbkToUtf8(FieldText(s->name, sizeof s->name));
    l.kind = s->mark;
    l.symbol = StockMarkSymbol(s->mark);
    std::string note;
    // When no text is delivered the note keeps its default, the empty string.
    if (GetStockMarkText(&note, s, 0)) l.note = OneLine(note);
    out.push_back(std::move(l));
  }
  // The lines don't carry the market, so it is looked up again; the numbers came from this same
  // table just above. A code 000001 in market 0 goes before the same code in market 1. std::tie
  // takes references, hence the named ma and mb.
  std::stable_sort(out.begin(), out.end(), [](const stock_mark_line& a, const stock_mark_line& b) {
    const int ma = g_StockTable->GetStockByIndex(a.stock)->market, mb = g_StockTable->GetStockByIndex(b.stock)->market;
    return std::tie(a.code, ma) < std::tie(b.code, mb);
  });
  return out;
}

int ClearStockMarks(const std::vector<int>& stocks) {
  if (!g_StockTable) return 0;
  int cleared = 0;
  std::set<int> done;
  for (int n : stocks) {
    // insert reports false for a number already seen, so {5, 5, 12000} handles 5 once and skips
    // 12000. The upper bound matches the one in ListStockMarks.
    if (n < 0 || n >= 10000 || !done.insert(n).second) continue;
    security_record* s = g_StockTable->GetStockByIndex(n);
    if (!s || s->mark == 0) continue;
    SetStockMark(s, 0);
    // The mark is read back after the call, so one that is still set isn't counted.
    cleared += s->mark == 0;
  }
  return cleared;
}

CMarkManageDlg::CMarkManageDlg(CWnd* parent) : CDialog(IDD, parent) {
  SetInitialSize(470, 380);
  SetTitle("标记管理");
}

BOOL CMarkManageDlg::OnInitDialog() {
  SetWindowText("标记管理");
  const DWORD child = WS_CHILD | WS_VISIBLE;
  // The list first: it is the first tab stop and has the keyboard.
  m_list.Create(child | WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS, RECT{10, 32, 460, 330}, this, IDC_LIST);
  m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
  m_list.InsertColumn(0, "代码", LVCFMT_LEFT, 70);
  m_list.InsertColumn(1, "名称", LVCFMT_LEFT, 96);
  m_list.InsertColumn(2, "标记", LVCFMT_CENTER, 44);
  m_list.InsertColumn(3, "标记文字", LVCFMT_LEFT, 224);
  m_count.Create("", child, RECT{10, 8, 460, 28}, this, IDC_COUNT);
  // Its id is IDOK, so the click and Enter end up in OnOK through the base class. The close button
  // uses IDCANCEL in the same way, and WindowProc handles neither.
  m_open.Create("打开", child | WS_TABSTOP | BS_DEFPUSHBUTTON, RECT{122, 342, 202, 368}, this, IDC_OPEN);
  m_clear.Create("取消标记", child | WS_TABSTOP, RECT{208, 342, 288, 368}, this, IDC_CLEAR);
  m_clearAll.Create("全部取消", child | WS_TABSTOP, RECT{294, 342, 374, 368}, this, IDC_CLEAR_ALL);
  m_close.Create("关闭", child | WS_TABSTOP, RECT{380, 342, 460, 368}, this, IDCANCEL);
  // Fill writes to the count label and the buttons too, so all controls must exist by now. Row 0
  // is the fallback when current has no mark.
  Fill(current, 0);
  return CDialog::OnInitDialog();
}

// m_lines and the rows are rebuilt together because each row's item data is an index into m_lines.
void CMarkManageDlg::Fill(int stock, int row) {
  m_lines = ListStockMarks();
  // Before the window exists only the lines are brought up to date.
  if (!m_list.GetSafeHwnd()) return;
  m_list.DeleteAllItems();
  for (std::size_t i = 0; i < m_lines.size(); ++i) {
    const stock_mark_line& l = m_lines[i];
    const int item = m_list.InsertItem((int)i, l.code);
    m_list.SetItemText(item, 1, l.name);
    m_list.SetItemText(item, 2, l.symbol);
    m_list.SetItemText(item, 3, l.note);
    m_list.SetItemData(item, i);
  }
  m_count.SetWindowText(m_lines.empty() ? "没有标记的证券"
                                        : "共有 " + std::to_string(m_lines.size()) + " 个证券做了标记:");
  int select = -1;
  for (std::size_t i = 0; i < m_lines.size(); ++i)
    if (m_lines[i].stock == stock) select = (int)i;
  // Used when the stock isn't listed. If row 4 was the last of five and is gone, clamp(4, 0, 3)
  // selects row 3.
  if (select < 0 && !m_lines.empty()) select = std::clamp(row, 0, (int)m_lines.size() - 1);
  if (select >= 0) {
    m_list.SetItemState(select, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    m_list.EnsureVisible(select);
  }
  // Needed even when nothing was selected: an emptied list must turn all three buttons off.
  UpdateButtons();
}

void CMarkManageDlg::UpdateButtons() {
  if (!m_list.GetSafeHwnd()) return;
  const bool any = !m_lines.empty(), selected = m_list.GetSelectedCount() > 0;
  m_open.EnableWindow(selected);
  m_clear.EnableWindow(selected);
  m_clearAll.EnableWindow(any);
}

void CMarkManageDlg::Changed() {
  // Calling an empty std::function throws, so a caller that sets no handler is allowed for.
  if (onMarksChanged) onMarksChanged();
}

// Each search starts after the row found before and ends at -1. Stock numbers are returned
// because, unlike rows, they still hold after a refill.
std::vector<int> CMarkManageDlg::SelectedStocks() const {
  std::vector<int> out;
  for (int i = m_list.GetNextItem(-1, LVNI_SELECTED); i >= 0; i = m_list.GetNextItem(i, LVNI_SELECTED)) {
    const std::uintptr_t line = m_list.GetItemData(i);
    if (line < m_lines.size()) out.push_back(m_lines[line].stock);
  }
  return out;
}

void CMarkManageDlg::ClearSelected() {
  // The first row is read before Fill empties the list. With rows 2 and 3 of six selected, the
  // former row 4 moves to row 2 and is selected next.
  const int first = m_list.GetNextItem(-1, LVNI_SELECTED);
  const std::vector<int> stocks = SelectedStocks();
  if (stocks.empty()) return;
  ClearStockMarks(stocks);
  // -1 matches no stock, so the row decides the selection.
  Fill(-1, first);
  m_list.SetFocus();
  // The handler runs last, when the list already shows the new state.
  Changed();
}

void CMarkManageDlg::ClearAll() {
  if (m_lines.empty()) return;
  const std::string ask = "确定要取消全部 " + std::to_string(m_lines.size()) + " 个证券的标记吗?";
  if (AppMessageBox(GetSafeHwnd(), ask.c_str(), MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  std::vector<int> stocks;
  // The numbers are collected from the lines the user was asked about, before Fill replaces them.
  for (const stock_mark_line& l : m_lines) stocks.push_back(l.stock);
  ClearStockMarks(stocks);
  Fill(-1, 0);
  m_list.SetFocus();
  Changed();
}

// row is an index into m_lines, so callers pass a row's item data. chosen is set before the dialog
// ends, for the caller to read after IDOK.
void CMarkManageDlg::OpenLine(int row) {
  if (row < 0 || row >= (int)m_lines.size()) return;
  chosen = m_lines[(std::size_t)row].stock;
  EndDialog(IDOK);
}

// The base OnOK isn't called, so Enter without a selected line leaves the window open.
void CMarkManageDlg::OnOK() {
  const int row = m_list.GetNextItem(-1, LVNI_SELECTED);
  if (row >= 0) OpenLine((int)m_list.GetItemData(row));
}

LRESULT CMarkManageDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    if (LOWORD(wParam) == IDC_CLEAR) {
      ClearSelected();
      return 0;
    }
    if (LOWORD(wParam) == IDC_CLEAR_ALL) {
      ClearAll();
      return 0;
    }
  }
  if (message == WM_NOTIFY && lParam) {
    const NMHDR* h = reinterpret_cast<const NMHDR*>(lParam);
    if (h->idFrom == IDC_LIST) {
      if (h->code == NM_DBLCLK) {
        const int item = reinterpret_cast<const NMITEMACTIVATE*>(lParam)->iItem;
        // iItem is -1 when the double click hits no line, so nothing opens then.
        if (item >= 0 && item < m_list.GetItemCount()) OpenLine((int)m_list.GetItemData(item));
        return 0;
      }
      if (h->code == LVN_KEYDOWN && reinterpret_cast<const NMLVKEYDOWN*>(lParam)->wVKey == VK_DELETE) {
        ClearSelected();
        return 0;
      }
      // Every selection change passes here, which keeps the buttons in step; the message still
      // goes on to the base class.
      if (h->code == LVN_ITEMCHANGED) UpdateButtons();
    }
  }
  return CDialog::WindowProc(message, wParam, lParam);
}
