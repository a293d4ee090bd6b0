// CCaptionBar, the 24-pixel bar at the top of the main frame in place of its
// title and menu bars: the edition's logo, one button per top-level menu
// entry, the frame's title, and the minimise, maximise or restore and close
// buttons. Dragging the bar moves the frame; a double click maximises or
// restores it. UI thread only.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "controls/frame_bars.h"

class CCaptionBar : public CWnd {
public:
  static constexpr int kBarId = 59397;
  static constexpr int kHeight = 24;
  // Button ids of the system buttons.
  enum : UINT { ID_CLOSE = 9601, ID_RESTORE = 9602, ID_MINIMIZE = 9603, ID_MAXIMIZE = 9608 };

  CCaptionBar();
  ~CCaptionBar() override;

  // The frame the system buttons and the drag act on (the bar's top-level window when null).
  void SetFrame(CWnd* frame) { m_frame = frame; }
  // The texts of the top-level menu entries (UTF-8, "&" marks the access key).
  void SetMenuTexts(const std::vector<std::string>& texts) { m_menuTexts = texts; }
  // Rebuilds the menu buttons from the menu; before the first paint it only
  // records the id, and the first paint rebuilds.
  void RebuildButtons(UINT menuId);
  UINT GetPendingMenu() const { return m_pendingMenu; }
  // Called when menu button i is clicked, with the button's bottom-left
  // corner on the screen.
  std::function<void(int index, POINT screen)> onMenuButton;

  void SetTitle(const std::string& text);
  const std::string& GetTitle() const { return m_title; }
  // The logo area's width (18 for an icon).
  void SetLogoWidth(int w) { m_logoWidth = w; }
  void SetTerminalMode(bool on) { m_terminalMode = on; }

  // Menu button layout for a bar of width cx: each button is its text's GBK
  // byte length times the width factor (7.0 under 900 pixels, 7.8 in edition
  // 12 and 7.85 otherwise from 900 on), 4 narrower after a rebuild, 1 pixel
  // apart from x = start; buttons past titleLimit - 5 are empty rectangles.
  static std::vector<RECT> LayoutMenuButtons(const std::vector<std::string>& texts, int cx, int start,
                                             int titleLimit, int edition, bool rebuild);
  const std::vector<RECT>& GetMenuRects() const { return m_menuRects; }
  RECT GetSystemRect(int which) const;   // 0 close, 1 restore or maximise, 2 minimise
  RECT GetTitleRect() const;

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  int m_edition = 0;

private:
  void Layout(int cx, bool rebuild);
  CWnd* Frame();
  void Paint(CDC* dc, const RECT& client);
  void OnButton(UINT id);

  CWnd* m_frame = nullptr;
  std::vector<std::string> m_menuTexts;
  std::vector<RECT> m_menuRects;
  RECT m_sys[3] = {};
  std::string m_title = "标题";
  UINT m_pendingMenu = 0;
  bool m_painted = false;
  bool m_terminalMode = false;
  int m_logoWidth = 18;
  int m_pressed = -1;   // system button pressed: 0..2
  bool m_dragging = false;
  POINT m_dragOrigin{0, 0};
};
