// CShortCutPage, the options sheet's page of the user's shortcuts: a text of
// the user's own that the keyboard spirit takes for a security (typed
// "PF" opens 600000). The page edits a copy of g_Shortcuts; the sheet's OK
// takes it and writes shortcut.dat. What a row may hold is checked by a
// plain function the tests call. UI thread only.
#pragma once
#include <map>
#include <string>

#include "common/global_objects.h"
#include "platform/gui/list_ctrl.h"
#include "platform/gui/property_sheet.h"
#include "platform/gui/std_controls.h"

using shortcut_table = std::map<std::string, shortcut_value>;

// The key as the spirit sees it: letters upper-cased, blanks around it gone.
std::string ShortcutKey(const std::string& typed);
// Adds key (upper-cased as the spirit types it) for the Shenzhen or Shanghai
// security of code, replacing the key's old security. "" when added, else
// the message for the user: an empty key, one of more than 8 characters or
// with "," or "|" (the file's separators), a code no exchange lists.
std::string AddShortcut(shortcut_table& table, const std::string& key, const std::string& code);

class CShortCutPage : public CPropertyPage {
public:
  enum : UINT { IDC_LIST = 1001, IDC_KEY, IDC_CODE, IDC_ADD, IDC_DELETE, IDC_KEY_LABEL, IDC_CODE_LABEL };
  CShortCutPage();
  BOOL OnInitDialog() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  shortcut_table m_table;      // the page's copy: g_Shortcuts when the sheet opens
  bool m_changed = false;
  CListCtrl& List() { return m_list; }
  CEdit& KeyEdit() { return m_key; }
  CEdit& CodeEdit() { return m_code; }
  // The buttons' work (添加 takes the two edits; 删除 the selected row).
  void OnAdd();
  void OnDelete();

private:
  void Fill(const std::string& select);
  CListCtrl m_list;
  CStatic m_keyLabel, m_codeLabel;
  CEdit m_key, m_code;
  CButton m_add, m_delete;
};
