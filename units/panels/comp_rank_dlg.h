// CCompRankDlg, the main window's comprehensive ranking window (dialog 379
// "综合排名"): one ranking unit over its client area under a strip with the
// layout buttons "1行4列" and "3行3列". Command 3000 + t shows list type t,
// 33103..33114 (its market menu) the home list types, 33647 the settings
// dialog; Enter or a double click opens the security of the selected row.
// The main window routes its answers to it (request owner 9) and deletes it
// when it closes (UM_MODELESS_CLOSED). UI thread only.
#pragma once
#include <cstdint>
#include <functional>

#include "pages/unit.h"
#include "pages/unit_host_view.h"
#include "platform/gui/dialog.h"
#include "platform/gui/std_controls.h"

class CZhsortUnit;

// The main window's routing of the window's answers: the window while it is
// open, null afterwards. Set by the shell.
extern std::function<void(HWND)> g_CompRankWindowHook;
inline constexpr int kCompRankOwner = 9;
// The list type of a market menu command (33103..33111 give 0..8, 33112..33114
// 12..14, 33133..33144 the same for the layouts' menu); -1 for others.
int RankMarketCommandType(UINT command);

class CCompRankDlg : public CDialog {
public:
  enum : UINT { IDD = 379, IDC_ONE_ROW = 3791, IDC_NINE = 3792, kStripHeight = 26 };
  explicit CCompRankDlg(CWnd* parent = nullptr);
  ~CCompRankDlg() override;

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  CZhsortUnit* Unit() const { return m_unit; }
  // Shows list type t (WM_COMMAND 3000 + t does the same).
  void ShowListType(int t);
  // The settings dialog (command 33647).
  void RunSettings();
  void OpenSelected();

private:
  void Arrange();
  void OnHqAnswer();
  CZhsortUnit* m_unit = nullptr;
  unit_table table;
  std::int16_t requestId = 0;
  CButton m_oneRow, m_nine;
};
