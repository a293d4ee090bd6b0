// The two dialogs of the custom layouts. CLayoutSaveDlg (630, "保存版面")
// names a layout: display name, file base name (proposed from the name's
// pinyin initials) and the keyboard shortcut ".0nn". CLayoutManagerDlg
// (9430, "版面管理器") lists the layout files and imports, exports, opens
// and deletes them and switches their tab in the layout bar. The checks
// are plain functions the tests call. UI thread only.
#pragma once
#include <string>

#include "controls/color_label.h"
#include "controls/filter_edit.h"
#include "platform/gui/dialog.h"
#include "platform/gui/list_ctrl.h"
#include "platform/gui/std_controls.h"

class CLayoutSaveDlg : public CDialog {
public:
  enum : UINT { IDD = 630, IDC_NAME = 1801, IDC_FILE = 1803, IDC_SHORTCUT = 1804, IDC_MESSAGE = 1798 };
  explicit CLayoutSaveDlg(CWnd* parent = nullptr);

  // Presets in, results after IDOK (UTF-8).
  std::string name, fileName;
  int cmdNum = -1;
  int matchIndex = -1;

  // The checks of OK against the layout list (g_PadPages). "" when the
  // entries may be taken (*number the shortcut's number), else the text to
  // show. *otherFile: a layout other than matchIndex, or a file, already has
  // this file name (OK then asks before replacing it).
  static std::string Check(const std::string& name, const std::string& file, const std::string& shortcut,
                           int matchIndex, int* number, bool* otherFile);
  // The shortcut proposed for a new layout (".001" ...), and the entry of the presets.
  static std::string ProposedShortcut();

  BOOL OnInitDialog() override;
  void OnOK() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  CColorLabel& Message() { return m_message; }

private:
  CStatic m_labels[3];
  CEdit m_name, m_shortcut;
  CFilterEdit m_file;
  CColorLabel m_message;
  CButton m_ok, m_cancel;
  bool m_setting = false;
};

class CLayoutManagerDlg : public CDialog {
public:
  enum : UINT { IDD = 9430, IDC_LIST = 2230, IDC_IMPORT = 2231, IDC_EXPORT = 2232, IDC_DELETE = 35, IDC_TOGGLE = 36 };
  explicit CLayoutManagerDlg(CWnd* parent = nullptr);

  int selection = -1;
  int filesChanged = 0;
  int shortcutsChanged = 0;
  // The layout chosen with 打开版面 (its list position), -1 none.
  int openedLayout = -1;

  void Fill();
  // The handlers (public for the tests as the buttons call them); 1 done.
  int OnImport();
  int OnExport();
  int OnDelete();
  int OnToggle();
  int SelectedRow() const;
  void SelectRow(int row);

  BOOL OnInitDialog() override;
  void OnOK() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  CListCtrl& List() { return m_list; }

private:
  void UpdateToggleText();
  CListCtrl m_list;
  CButton m_import, m_export, m_delete, m_toggle, m_open, m_close;
};

// CInitLayoutDlg (136, "设置初始版面"): the layout the layout pages open
// first (and that cannot be deleted from its page), chosen from the list;
// the first line "(无)" sets none.
class CInitLayoutDlg : public CDialog {
public:
  enum : UINT { IDD = 136, IDC_LIST = 1210 };
  explicit CInitLayoutDlg(CWnd* parent = nullptr);
  // In: the present start layout's display name; out after IDOK ("" none).
  std::string name;
  BOOL OnInitDialog() override;
  void OnOK() override;
  CListBox& List() { return m_list; }

private:
  CStatic m_label;
  CListBox m_list;
  CButton m_ok, m_cancel;
};
