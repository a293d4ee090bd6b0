// CBlockNameDlg: the modal dialog 376 that asks for a user sector's name
// (at most 8 bytes of GBK) and short name (at most 4 bytes; it names the
// sector's .blk file), for a new sector or a renaming. The short name follows
// the pinyin initials of the name until the user types his own. UI thread only.
#pragma once
#include <string>

#include "controls/filter_edit.h"
#include "platform/gui/dialog.h"
#include "platform/gui/std_controls.h"

class CBlockNameDlg : public CDialog {
public:
  enum : UINT { IDD = 376, IDC_NAME = 1290, IDC_SHORT = 1037 };
  static constexpr int kNameBytes = 8, kShortBytes = 4;

  explicit CBlockNameDlg(CWnd* parent = nullptr);

  // Set before DoModal, read (trimmed) after IDOK; UTF-8.
  std::string name;
  std::string shortName;
  std::string unused;
  int isNew = 1;   // 1 a new sector ("新建板块"), 0 renaming ("板块改名")

  // The check OK runs on trimmed texts: 0 when they are fine, else the
  // control to focus (IDC_NAME or IDC_SHORT) after *message (UTF-8) was
  // shown. A short name must be 1 to 4 letters or digits and neither ZXG
  // nor TJG in any case.
  static int CheckNames(const std::string& nameUtf8, const std::string& shortUtf8, std::string* message);
  // The text cut to at most maxBytes bytes of GBK on a character boundary (UTF-8 in and out).
  static std::string CutToGbkBytes(const std::string& utf8, int maxBytes);
  // The short name proposed for a name: its pinyin initials, at most 4.
  static std::string ProposedShortName(const std::string& nameUtf8);

  BOOL OnInitDialog() override;
  void OnOK() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  CEdit& NameEdit() { return m_name; }
  CFilterEdit& ShortEdit() { return m_short; }

private:
  CStatic m_nameLabel, m_shortLabel, m_note;
  CEdit m_name;
  CFilterEdit m_short;
  CButton m_ok, m_cancel;
  bool m_setting = false;
};
