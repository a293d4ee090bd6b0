// The shortcut page of the options sheet.
#include "shell/shortcut_page.h"

#include <cstring>

#include "common/app_msgbox.h"
#include "data/stock_table.h"
#include "platform/core/gbk.h"

// Lets the user bind short key texts to securities and edits these bindings in m_table, a copy
// that belongs to the page. ShortcutKey brings typed text into the form used as the map key,
// AddShortcut checks and stores one binding, and Fill redraws the list from the table after a
// change. Code that looks up or selects a key must pass it through ShortcutKey first.
std::string ShortcutKey(const std::string& typed) {
  std::string k;
  // Only ASCII letters change; the bytes of a UTF-8 Chinese character lie outside a to z and pass
  // through.
  for (char c : typed) k += (c >= 'a' && c <= 'z') ? (char)(c - 'a' + 'A') : c;
  while (!k.empty() && k.back() == ' ') k.pop_back();
  while (!k.empty() && k.front() == ' ') k.erase(k.begin());
  return k;
}

// The table changes only after every check has passed. The length is counted in GBK bytes, so four
// Chinese characters already fill the 8, and the round trip through GBK refuses characters that
// GBK cannot hold.
std::string AddShortcut(shortcut_table& table, const std::string& key, const std::string& code) {
  const std::string k = ShortcutKey(key);
  if (k.empty()) return "请输入快捷键!";
  // The spirit takes at most 8 characters; the file splits its fields at "," and "|".
  if (k.find_first_of(",|") != std::string::npos || GbkToUtf8(Utf8ToGbk(k)) != k || Utf8ToGbk(k).size() > 8)
    return "快捷键最多8个字符,不能含有\",\"和\"|\"!";
  const security_record* s = nullptr;
  // Market 0 is asked before market 1, so a code listed in both is bound to market 0. The test for
  // exactly 6 bytes also guards the 6-byte copy below.
  if (g_StockTable && code.size() == 6)
    for (int m = 0; m < 2 && !s; ++m) s = g_StockTable->FindStock(code.c_str(), m);
  if (!s) return "证券代码不存在!";
  shortcut_value v;
  v.market = (std::uint8_t)s->market;
  std::memcpy(v.code, code.data(), 6);
  table[k] = v;
  return "";
}

CShortCutPage::CShortCutPage() : CPropertyPage(0, "快捷键") { SetInitialSize(360, 260); }

BOOL CShortCutPage::OnInitDialog() {
  const DWORD vis = WS_CHILD | WS_VISIBLE;
  m_list.Create(vis | WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS, RECT{12, 12, 348, 176}, this,
                IDC_LIST);
  m_list.InsertColumn(0, "快捷键", LVCFMT_LEFT, 100);
  m_list.InsertColumn(1, "代码", LVCFMT_LEFT, 90);
  m_list.InsertColumn(2, "名称", LVCFMT_LEFT, 120);
  m_keyLabel.Create("快捷键:", vis, RECT{12, 189, 64, 207}, this, IDC_KEY_LABEL);
  m_key.Create(vis | WS_TABSTOP | WS_BORDER, RECT{66, 186, 150, 208}, this, IDC_KEY);
  m_key.SetLimitText(8);
  m_codeLabel.Create("代码:", vis, RECT{160, 189, 200, 207}, this, IDC_CODE_LABEL);
  m_code.Create(vis | WS_TABSTOP | WS_BORDER, RECT{202, 186, 270, 208}, this, IDC_CODE);
  m_code.SetLimitText(6);
  m_add.Create("添加", vis | WS_TABSTOP, RECT{280, 185, 348, 209}, this, IDC_ADD);
  m_delete.Create("删除", vis | WS_TABSTOP, RECT{280, 216, 348, 240}, this, IDC_DELETE);
  Fill("");
  return CPropertyPage::OnInitDialog();
}

void CShortCutPage::Fill(const std::string& select) {
  m_list.DeleteAllItems();
  int row = 0, chosen = -1;
  for (const auto& [key, v] : m_table) {
    const std::string code(v.code, strnlen(v.code, sizeof v.code));
    // The stored market is part of the lookup, since one code can name different securities in the
    // two markets. A security that is not found keeps its row, with an empty name.
    const security_record* s = g_StockTable ? g_StockTable->FindStock(code.c_str(), v.market) : nullptr;
    m_list.InsertItem(row, key);
    m_list.SetItemText(row, 1, code);
    m_list.SetItemText(row, 2, s ? GbkToUtf8(FieldText(s->name, sizeof s->name)) : std::string());
    if (key == select) chosen = row;
    ++row;
  }
  if (chosen >= 0) {
    m_list.SetItemState(chosen, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    m_list.EnsureVisible(chosen);
  }
}

void CShortCutPage::OnAdd() {
  const std::string key = m_key.GetText(), code = m_code.GetText();
  const std::string error = AddShortcut(m_table, key, code);
  // On an error both edits keep their text for correction, and m_changed stays as it was.
  if (!error.empty()) {
    AppMessageBox(GetSafeHwnd(), error.c_str(), MB_ICONWARNING);
    return;
  }
  m_changed = true;
  // The table holds the normalised key, so typed " pf " has to be looked for as "PF" to select its
  // row.
  Fill(ShortcutKey(key));
  m_key.SetText("");
  m_code.SetText("");
}

void CShortCutPage::OnDelete() {
  const int row = m_list.GetSelectionMark();
  if (row < 0) return;
  // Column 0 shows the map key itself, so its text is enough to find the entry.
  m_table.erase(m_list.GetItemText(row, 0));
  m_changed = true;
  Fill("");
}

LRESULT CShortCutPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    if (LOWORD(wParam) == IDC_ADD) {
      OnAdd();
      return 0;
    }
    if (LOWORD(wParam) == IDC_DELETE) {
      OnDelete();
      return 0;
    }
  }
  return CPropertyPage::WindowProc(message, wParam, lParam);
}
