// CCaptionBar, the 24-pixel bar at the top of the main frame in place of its
// title and menu bars: the edition's logo, one menu button per top-level
// entry of the main menu, the frame's title, up to six function buttons and
// the minimise, maximise or restore and close buttons. The menu buttons open
// the main menu's submenus as pop-up menus and switch from one to the next as
// a menu bar does (the mouse moved onto another button, or Left and Right).
// Dragging the bar moves the frame; a double click maximises or restores it.
// UI thread only.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/frame_bars.h"
#include "controls/skin_button.h"
#include "platform/core/menu.h"

class QObject;

// Sent by the main frame to the caption bar when it leaves a menu loop while
// a caption menu is open: reopen the menu of the checked menu button.
inline constexpr UINT UM_CAPTION_MENU_CLOSED = 1224;

// One entry of a configured web-page list.
struct caption_web_page {
  std::string name;   // UTF-8
  std::string url;    // empty: a separator
};

// What the bar needs of the configuration and of the frame; the main frame fills it.
struct caption_options {
  int edition = 0;
  // Function buttons.
  bool webButton = false, webButton2 = false, rightWebBtn = false;
  std::string captionQsWebUrl, captionHqUrl, webButtonUrl, webButtonUrl2;
  bool mainWebPageInsideOpen = false;
  std::string addedWtName, addedWt1Name, addedWt2Name;
  bool f12SelectWt = false;
  bool kqs = false;                // l2plugin.cfg [Version] KQS
  std::string programDir;          // with its trailing separator
  std::string corpWeb;             // [Other] CorpWeb
  // Inserted submenus.
  bool hasDs = false;
  std::string dsName;
  bool level2Extras = false;
  bool rightsHaveE = false;        // the user's rights text contains "E"
  bool noAdvert = false;
  std::string webListName, webListName2;
  std::vector<caption_web_page> webPages, webPages2;
  // Adjustments before a submenu shows.
  bool premiumConnected = false, canUpDownZxg = false, hasVoma = false;
  std::string hkeyMenuName, f11WebPageName, addZxStr, emailStr, helpWebStr;
  bool hkeyConfigured = false, hasWebInfo = false, webInfoUrlSet = false, videoFlag = false;
};

class CCaptionBar : public CWnd {
public:
  static constexpr int kBarId = 59397;
  static constexpr int kHeight = 24;
  // Button ids of the system and function buttons.
  enum : UINT { ID_CLOSE = 9601, ID_RESTORE = 9602, ID_MINIMIZE = 9603, ID_MAXIMIZE = 9608 };
  enum : UINT { ID_BT0 = 9604, ID_BT1 = 9605, ID_BT2 = 9606, ID_BT3 = 9646, ID_BT4 = 9647, ID_BT5 = 9648 };
  static constexpr UINT kMenuButtonBase = 1000;
  // Ids of the web-page list items.
  static constexpr UINT kWebPageFirst = 34201, kWebPage2First = 34241;

  CCaptionBar();
  ~CCaptionBar() override;

  // The frame the system buttons, the drag and the menus act on (the bar's
  // top-level window when null). Menu commands go to it.
  void SetFrame(CWnd* frame) { m_frame = frame; }
  // Texts of the top-level entries when the menu cannot be loaded (UTF-8, "&" the access key).
  void SetMenuTexts(const std::vector<std::string>& texts) { m_menuTexts = texts; }
  void SetOptions(const caption_options& o) { m_options = o; }
  const caption_options& Options() const { return m_options; }
  // Rebuilds the menu buttons from the menu; before the first paint it only
  // records the id, and the first paint rebuilds.
  void RebuildButtons(UINT menuId);
  UINT GetPendingMenu() const { return m_pendingMenu; }

  // Opens the submenu of menu button index (switching from an open one).
  virtual void OpenMenuAt(int index);
  // Leaves the child buttons out of the clip of the bar's own painting.
  virtual void ExcludeChildRects(CDC* dc);
  // The frame calls this when it leaves a menu loop.
  void OnFrameExitMenuLoop();
  // Left / Right while a caption menu is open: the neighbouring menu.
  void OnMenuKey(UINT vk);

  // The function buttons: the frame command each sends (0 when it opens a
  // link, a program or a menu instead), the text on it (what it opens:
  // "访问网站", "交易委托", "财经资讯", "行情" ...), and its state: the frame
  // greys a button whose command is greyed.
  UINT FunctionButtonCommand(UINT id) const;
  static std::string FunctionButtonText(UINT id, const caption_options& o);
  void EnableFunctionButton(UINT id, bool on);
  CSkinButton* FunctionButton(UINT id) const;

  void SetTitle(const std::string& text);
  const std::string& GetTitle() const { return m_title; }
  void SetLogoWidth(int w) { m_logoWidth = w; }
  void SetTerminalMode(bool on) { m_terminalMode = on; }

  // Menu button layout for a bar of width cx: each button is its text's GBK
  // byte length times the width factor (7.0 under 900 pixels, 7.8 in edition
  // 12 and 7.85 otherwise from 900 on), 4 narrower after a rebuild, 1 pixel
  // apart from x = start; buttons past titleLimit - 5 are empty rectangles.
  static std::vector<RECT> LayoutMenuButtons(const std::vector<std::string>& texts, int cx, int start,
                                             int titleLimit, int edition, bool rebuild);
  const std::vector<RECT>& GetMenuRects() const { return m_menuRects; }
  const std::vector<std::string>& GetMenuTexts() const { return m_menuTexts; }
  RECT GetSystemRect(int which) const;   // 0 close, 1 restore or maximise, 2 minimise
  RECT GetFunctionRect(int which) const { return which >= 0 && which < 6 ? m_fnRects[which] : RECT{}; }
  CSkinButton* GetFunctionButton(int which) const { return which >= 0 && which < 6 ? m_fn[which].get() : nullptr; }
  RECT GetTitleRect() const;
  int GetTitleLimit() const { return m_titleLimit; }

  // Menu state for the frame and for tests.
  CNewMenu& CaptionMenu() { return m_menu; }
  HMENU GetOpenMenu() const { return m_openMenu; }
  int GetMenuButtonCount() const { return (int)m_menuButtons.size(); }
  CSkinButton* GetMenuButton(int i) const;
  int GetCheckedMenuButton() const;
  // Where the cursor is, in screen coordinates (tests set it; default the real cursor).
  std::function<POINT()> cursorPos;
  // Opening addresses and programs for the function buttons (the frame's
  // OpenLink and LaunchTradingClient); a shell open of the corporate page.
  std::function<void(const std::string& url, bool inside)> openLink;
  std::function<void(const std::string& program, const std::string& args)> launchProgram;
  // Custom layout pages appended to the layout submenu (the frame's list).
  std::function<void(CMenu* menu)> appendLayoutItems;
  // The extended-market menu (connect or disconnect), filled anew before it shows.
  std::function<void(CMenu* menu)> buildDsMenu;

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
  void Layout(int cx, bool rebuild);
  void LayoutFunctionButtons(int cx);
  void CreateFixedButtons();
  CWnd* Frame();
  HWND MainWnd();
  void Paint(CDC* dc, const RECT& client);
  void OnButton(UINT id);
  void OnFunctionButton(UINT id);
  void TrackAt(int index);
  void AdjustSubmenu(int index, CMenu* sub);
  void InsertSubmenus();
  void DestroyMenuButtons();
  void SendCommand(UINT id);

  CWnd* m_frame = nullptr;
  caption_options m_options;
  std::vector<std::string> m_menuTexts;
  std::vector<RECT> m_menuRects;
  std::vector<std::unique_ptr<CSkinButton>> m_menuButtons;
  std::unique_ptr<CSkinButton> m_fn[6];
  RECT m_fnRects[6] = {};
  RECT m_sys[3] = {};
  int m_titleLimit = 0;
  std::string m_title = "标题";
  UINT m_pendingMenu = 0;
  bool m_painted = false;
  bool m_terminalMode = false;
  int m_logoWidth = 18;
  int m_pressed = -1;   // system button pressed: 0..2
  bool m_dragging = false;
  POINT m_dragOrigin{0, 0};
  CNewMenu m_menu;
  bool m_menuLoaded = false;
  HMENU m_openMenu = nullptr;
  int m_lastChecked = -1;
  int m_dsPosition = -1;          // position of the extended-market submenu, -1 none
  int m_insertedCount = 0;        // submenus inserted at position 5 and after
  std::vector<std::string> m_insertedTitles;
  QObject* m_keyFilter = nullptr;
  POINT m_keyCursor{};        // where the cursor was at the last Left / Right
  bool m_keySwitched = false;
};
