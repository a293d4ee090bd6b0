// The main frame's bars: the tool bars (CMyToolBar with its column wrap,
// CImageToolBar with its three image lists), the status bar that hosts the
// status window (CMyStatusBar), the tabbed panes (CTabControlBar) and the
// flags of the two scrolling information rows at the bottom of the frame.
// UI thread only.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "controls/status_wnd.h"
#include "platform/gui/window.h"

// WM_SYSCOMMAND codes the frame chrome sends.
enum : WPARAM { SC_MINIMIZE = 0xF020, SC_MAXIMIZE = 0xF030, SC_CLOSE = 0xF060, SC_RESTORE = 0xF120 };

// One button of a tool bar: a command (0 = separator), its text and state.
struct tool_button {
  UINT command = 0;
  std::string text;      // UTF-8 tool tip and fall-back label
  std::string label;     // the label drawn without an image (empty: the text's first two characters)
  bool wrapped = false;  // a new row starts after this button
  bool dropDown = false; // drawn with an arrow
  bool enabled = true;
};

// A row of buttons with 3-pixel borders; a click sends WM_COMMAND with the
// button's command to the command target.
class CMyToolBar : public CWnd {
public:
  CMyToolBar();
  ~CMyToolBar() override;

  void SetButtons(const std::vector<UINT>& commands);   // 0 = separator
  const std::vector<tool_button>& GetButtons() const { return m_buttons; }
  std::vector<tool_button>& Buttons() { return m_buttons; }
  // Wraps the buttons after every n-th one (counted from 1).
  void SetColumns(int n);
  int GetColumns() const { return m_columns; }
  void SetCommandTarget(HWND target) { m_target = target; }
  // Size of a button image and the bar's size for a horizontal row.
  void SetButtonSize(int cx, int cy) { m_buttonCx = cx; m_buttonCy = cy; }
  SIZE CalcSize() const;
  // The button under a client point; -1 for none.
  int HitTest(POINT p) const;
  RECT GetButtonRect(int index) const;

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  static constexpr int kBorder = 3;

protected:
  virtual void DrawButton(CDC* dc, int index, const RECT& r, bool hot, bool pressed);

  std::vector<tool_button> m_buttons;
  int m_columns = 2;
  int m_buttonCx = 24, m_buttonCy = 16;
  int m_hot = -1, m_pressed = -1;
  HWND m_target = nullptr;
};

// A tool bar whose button images come from true-colour bitmaps.
class CImageToolBar : public CMyToolBar {
public:
  // Builds the three image lists from the bitmaps of the current resource
  // handle (ids 0 are skipped): images cx wide, as high as the bitmap, the
  // mask colour that of the bitmap's first stored pixel. 1, or 0 when a
  // list cannot be made (nothing further is set).
  int SetImageLists(int cx, UINT normalId, UINT hotId, UINT disabledId);
  bool HasImages(int which) const { return which >= 0 && which < 3 && !m_images[which].IsNull(); }

protected:
  void DrawButton(CDC* dc, int index, const RECT& r, bool hot, bool pressed) override;

private:
  CBitmap m_images[3];   // normal, hot, disabled
  COLORREF m_masks[3] = {};
  int m_imageCx = 16;
};

// The flags of the two scrolling information rows.
struct status_rows {
  int row1Shown = 0;      // user.ini [Roll] RollOpen
  int row2Shown = 0;      // [Roll] RollOpen_Slow
  int row2Supported = 0;  // connect.cfg [Other] SupportSlowStatusRoll
  int locked = 0;         // 1 when connect.cfg [Other] SupportStatusRoll is 0
  int setting = 0;        // the user's on or off choice for the rows
};
extern status_rows g_StatusRows;
inline constexpr int kStatusRowHeight = 24;
int GetStatusBarsHeight();
void ApplyStatusBarSetting();
void SyncStatusBarSetting();

class CMarquee;
// What the status bar's scrolling rows ask of the program: fill a marquee's
// items (index 0 fast, 1 slow; w 0 texts, 1 securities) and apply the
// settings of a marquee with its timer.
struct status_roll_hooks {
  std::function<void(CMarquee*, int index, WPARAM w)> fill;
  std::function<void(CMarquee*, int index, std::uintptr_t timerId)> apply;
};
status_roll_hooks& StatusRollHooks();

// The bottom status bar: a one-pane bar that hosts the status window and,
// unless the rows are locked, the fast and the slow scrolling row above it
// with the logo (roll_logo.bmp, roll_logo2.bmp of logoFolder) at their left.
class CMyStatusBar : public CWnd {
public:
  static constexpr int kBarId = 59393;
  CMyStatusBar();
  ~CMyStatusBar() override;
  // Creates the status window inside (visible, id 90) on WM_CREATE.
  CMyStatusWnd& StatusWnd() { return m_status; }
  void SetMinHeight(int h) { m_minHeight = h; }
  int GetMinHeight() const { return m_minHeight; }
  // Invalidates the status window without erasing.
  void RefreshStatusWnd();
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  CMarquee* FastMarquee() const { return m_fast; }
  CMarquee* SlowMarquee() const { return m_slow; }
  int LogoWidth() const { return m_logoWidth; }
  std::string logoFolder;   // where the logo bitmaps are read from (set before creation)
  enum : UINT { kFastId = 197, kSlowId = 198, kLogoId = 180, kFastTimer = 4660, kSlowTimer = 4661 };

private:
  void Layout();
  void LayoutMarquees();
  int CreateRolls();
  CMyStatusWnd m_status;
  int m_minHeight = 17;
  CMarquee* m_fast = nullptr;
  CMarquee* m_slow = nullptr;
  class LogoWnd;
  LogoWnd* m_logo = nullptr;
  int m_logoWidth = 0;
};

// The tabbed panes (CTabControlBar) live in controls/tab_control_bar.h.
#include "controls/tab_control_bar.h"
