// CWarnGPDlg (dialog 263): the modeless list of the radar alerts ("市场雷达列表",
// mode 0) or of the condition alerts ("条件预警列表", mode 1), newest on top;
// starts and stops the alerts, opens the settings sheet, opens a security in
// the chart (with a quick order for a break alert that carries a trade
// prompt), saves the listed securities as a block and exports the list as
// text. The alert engine creates it; the main frame destroys it when it
// posts UM_MODELESS_CLOSED. UI thread only.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/gui/dialog.h"
#include <QPointer>
#include <QWidget>

#include "platform/gui/list_ctrl.h"
#include "platform/gui/std_controls.h"

struct warn_event;

class CWarnGPDlg : public CDialog {
public:
  enum : UINT {
    IDD = 263,
    IDC_LIST = 1025,
    IDC_SWITCH = 19,
    IDC_SAVE = 1917,
    IDC_ANALYSE = 16,
    IDC_SETTINGS = 38,
    ID_SAVE_BLOCK = 18,
    ID_EXPORT_TEXT = 34055,
    kTimerRefresh = 16,
    UM_LIST_CHANGED = 137,
    UM_CLOSED = 167,
    UM_QUICK_BUY = 6471,
    UM_QUICK_SELL = 6472,
  };

  CWarnGPDlg(CWnd* parent, int mode);
  ~CWarnGPDlg() override;

  int Mode() const { return m_mode; }
  // Before Create: the list opens for an alert that arrived, not at the
  // user's asking. It comes up without taking the keyboard from the page,
  // beside the main window where the screen has room for it, else hidden
  // until asked for (ShowAtUsersAsking),
  // so that it covers none of the page being read.
  void SetOpensByItself();
  bool OpensByItself() const { return m_byItself; }
  // The user asked for the list (the menu, the status bar): shown (restored
  // when minimised), in front, with the keyboard.
  void ShowAtUsersAsking();
  // Where a list of the rect win goes so that it keeps off page and stays
  // within screen: right of, below, left of or above page, nearest to where
  // it is; false when the screen has room on no side.
  static bool PlaceOffPage(const RECT& win, const RECT& page, const RECT& screen, RECT* out);
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  void RefillList();
  void OnListChanged();
  void OnTimer();
  void UpdateSwitchTexts();
  void ToggleSwitch();
  void OnAnalyse();
  void OnSettings();
  void ShowSaveMenu();
  void SaveAsBlock();
  void ExportToText();
  // The export of ExportToText to a path: a caption line, then one line per
  // row, columns separated by tabs, GBK; written atomically. 1 on success.
  int WriteListText(const std::string& pathUtf8) const;
  void Layout();
  // A key typed in the list (a digit, a letter, 0x60-0x7A, 0x2E or 0x3F)
  // goes to the active view and the focus to the main window; false for
  // other keys or without an active view.
  bool RedirectKey(UINT vk);
  bool IsDirty() const { return m_dirty != 0; }

  CListCtrl& List() { return m_list; }
  // Row texts (UTF-8), for the tests.
  std::string CellText(int row, int column) const { return m_list.GetItemText(row, column); }
  int RowCount() const { return m_list.GetItemCount(); }
  int RowImage(int row) const { return row >= 0 && row < (int)m_images.size() ? m_images[(size_t)row] : -1; }

  // Window hooks of the surroundings (the main frame installs them; tests replace them).
  // The quick-order messages to the auxiliary pane (6471/6472, wParam, lParam).
  static std::function<void(UINT message, WPARAM wParam, LPARAM lParam)> postQuickOrder;
  // In place of the block chooser 378 (tests): the chosen sector id (-2
  // favourites, -1 condition stocks, n user sector n), below -2 when cancelled.
  static std::function<int(CWnd* parent)> chooseBlock;
  // Whether the foreground window belongs to another program (the flash of the main frame).
  static std::function<bool()> foregroundIsOther;

  // Remembered window sizes per mode (0 until the window was first closed).
  static SIZE s_sizes[2];

  // Where the list opens when user.ini has no place for it: the main
  // window's rectangle on the screen (the screen's when there is no main
  // window shown), the window placed at its lower right corner.
  RECT DefaultArea() const;

private:
  // Keeps an opening by itself off the main window (OnInitDialog); false when no side has room.
  bool PlaceByItself();
  bool m_byItself = false;
  // Opened by itself and not touched yet: an activation goes back to the
  // window that had the keyboard (a window system may activate every new
  // window); a click in the list or the user's asking ends it.
  bool m_keysAway = false;
  QPointer<QWidget> m_keysTo;

protected:
  bool eventFilter(QObject* watched, QEvent* e) override;
  const warn_event* Log() const;
  int LogCount() const;
  void SavePosition();

  int m_mode = 0;
  CListCtrl m_list;
  CImageList m_imageList;
  CButton m_switch, m_save, m_analyse, m_settings;
  int m_dirty = 0;
  std::vector<int> m_images;   // image of each row (top row first)
};

// The distinct stock numbers of a log in the order they first appear (oldest
// first), at most 6000.
std::vector<std::int16_t> CollectEventStocks(const warn_event* log, int count);
