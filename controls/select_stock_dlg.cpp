// The security chooser: the filter edit and the list of matching securities.
#include "controls/select_stock_dlg.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "data/stock_table.h"
#include "platform/core/gbk.h"

// Finds securities by a typed filter and hands back the stock numbers of the chosen rows. Each
// change of the filter text runs Refill, which asks Matches for the numbers that fit and stores
// each one as its row's item data; OnOK reads the numbers from there, so the row text is never
// parsed. A double click on the list takes the same way out as OK.
CSelectStockDlg::CSelectStockDlg(CWnd* parent) : CDialog(IDD, parent) {}

namespace {

std::string Upper(std::string s) {
  // The cast matters: toupper is undefined for negative values, and bytes of Chinese text are
  // negative where char is signed.
  for (char& c : s) c = (char)std::toupper((unsigned char)c);
  return s;
}

bool StartsWith(const char* field, std::size_t size, const std::string& prefix) {
  // A field may fill its whole array without a terminator, hence strnlen. The prefix "60" fits the
  // code "600000", but a prefix longer than the field's text never does.
  const std::size_t n = strnlen(field, size);
  return prefix.size() <= n && std::memcmp(field, prefix.data(), prefix.size()) == 0;
}

}  // namespace

std::vector<int> CSelectStockDlg::Matches(const std::string& filterUtf8, int max) {
  std::vector<int> out;
  if (!g_StockTable || max <= 0) return out;
  const std::string key = Upper(filterUtf8);
  // The name search uses the filter as typed, not the upper-case key, and finds it anywhere in the
  // name.
  const std::string gbk = Utf8ToGbk(filterUtf8);
  for (int n = 0; (int)out.size() < max; ++n) {
    security_record* s = g_StockTable->GetStockByIndex(n);
    // The first number without a record ends the scan.
    if (!s) break;
    bool hit = key.empty() || StartsWith(s->code, sizeof s->code, key) || StartsWith(s->pinyin, sizeof s->pinyin, key);
    if (!hit && !gbk.empty()) {
      const std::string name(s->name, strnlen(s->name, sizeof s->name));
      hit = name.find(gbk) != std::string::npos;
    }
    if (hit) out.push_back(n);
  }
  return out;
}

BOOL CSelectStockDlg::OnInitDialog() {
  SetWindowText("选择品种");
  m_filter.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, RECT{10, 10, 250, 32}, this, IDC_FILTER);
  m_list.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | (multiple ? (DWORD)LBS_EXTENDEDSEL : 0u),
                RECT{10, 40, 250, 300}, this, IDC_LIST);
  m_ok.Create("确定", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, RECT{90, 310, 165, 336}, this, IDOK);
  m_cancel.Create("取消", WS_CHILD | WS_VISIBLE | WS_TABSTOP, RECT{175, 310, 250, 336}, this, IDCANCEL);
  Refill();
  // Only listed rows are searched, so a current security beyond the first 500 leaves the choice of
  // row 0 made by Refill.
  if (current >= 0)
    for (int i = 0; i < m_list.GetCount(); ++i)
      if ((int)m_list.GetItemData(i) == current) m_list.SetCurSel(i);
  return CDialog::OnInitDialog();
}

void CSelectStockDlg::Refill() {
  m_list.ResetContent();
  if (!g_StockTable) return;
  for (int n : Matches(m_filter.GetText(), kMaxRows)) {
    security_record* s = g_StockTable->GetStockByIndex(n);
    const std::string row = std::string(s->code, strnlen(s->code, sizeof s->code)) + "  " +
                            GbkToUtf8(std::string(s->name, strnlen(s->name, sizeof s->name)));
    const int i = m_list.AddString(row);
    if (i >= 0) m_list.SetItemData(i, (std::uintptr_t)n);
  }
  if (m_list.GetCount() > 0) m_list.SetCurSel(0);
}

void CSelectStockDlg::OnOK() {
  m_stocks.clear();
  if (multiple) {
    for (int i : m_list.GetSelItems()) m_stocks.push_back((int)m_list.GetItemData(i));
  } else if (const int sel = m_list.GetCurSel(); sel >= 0) {
    m_stocks.push_back((int)m_list.GetItemData(sel));
  }
  // With no row chosen the dialog still ends with IDOK, but the count is 0 and FirstChosen gives
  // -1.
  m_count = (int)m_stocks.size();
  EndDialog(IDOK);
}

LRESULT CSelectStockDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && LOWORD(wParam) == IDC_FILTER && HIWORD(wParam) == EN_CHANGE) {
    Refill();
    return 0;
  }
  if (message == WM_COMMAND && LOWORD(wParam) == IDC_LIST && HIWORD(wParam) == LBN_DBLCLK) {
    OnOK();
    return 0;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}
