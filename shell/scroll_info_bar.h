// Scrolling information (滚动资讯): the title lists the information module
// delivers in five columns and their split into the fast and the slow list,
// the filling of a marquee's items (titles, the urgent notice's title, the
// server's status message, or up to 50 favourites), the floating window
// CScrollInfoBar that shows the fast marquee when the status bar does not
// host the marquees, and the settings dialog CScrollInfoSettingsDlg (滚动资讯设置).
// UI thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "controls/marquee.h"
#include "controls/owner_buttons.h"
#include "libs/pomrane/pomrane.h"
#include "platform/gui/dialog.h"
#include "platform/gui/std_controls.h"

enum : UINT {
  UM_ROLL_APPLY = 7427,
  UM_ROLL_REFILL = 7428,
  UM_ROLL_ITEM_CLICK = 7429,
  UM_ROLL2_ITEM_CLICK = 7430,
  UM_ROLL_CLOSE = 7431,
  UM_ROLL2_CLOSE = 7432,
};

// The scrolling titles of the information module: five columns of up to 30,
// a per-column flag sending the column to the slow marquee, and the two lists.
struct roll_titles {
  static constexpr int kColumns = 5, kPerColumn = 30;
  ext_info_title columns[kColumns][kPerColumn] = {};
  int counts[kColumns] = {};
  std::int16_t slowFlags[kColumns] = {};
  std::vector<ext_info_title> fast, slow;
};
extern roll_titles g_RollTitles;
// Builds the fast list (columns whose flag is 0) and the slow list (the
// others), in column order; counts are clamped to 0..30.
void SplitFlaggedRecords(roll_titles* t);

// Fills the marquee of list index (0 fast, 1 slow): w 0 the text items in
// colour, w 1 the security items of the first 50 favourites the securities
// table knows; anything else nothing. Then shows it.
void FillMarqueeItems(CMarquee* m, int index, WPARAM w, std::uint32_t colour);
// What a favourite shows on the marquee: price, change percent and its colour.
bool MarqueeQuoteIO(int stockNo, marquee_quote* out);
// Applies the [Roll] settings of marquee index i (interval, pause, content, style, timer).
void ApplyRollSettings(CMarquee* m, int index, std::uintptr_t timerId);

// The floating window of the fast marquee (template 562).
class CScrollInfoBar : public CWnd {
public:
  enum : UINT { IDD = 562, IDC_MARQUEE = 199, IDC_SETTINGS = 1592, IDC_CLOSE = 1754, kTimerId = 4659, kHeight = 22 };
  // The window the frame shows and closes (null when none).
  static CScrollInfoBar* Current();
  // Creates and shows it (once); null when the marquee cannot be made.
  static CScrollInfoBar* Open(CWnd* frame);
  // Closes it as its close button does: position and width to [movinginfo]
  // (unless savePlace is false, as at exit), the window gone.
  static void CloseCurrent(bool savePlace = true);

  CMarquee* Marquee() const { return m_marquee; }
  CIconButton& SettingsButton() { return m_settings; }
  CIconButton& CloseButton() { return m_close; }
  int BarWidth() const { return m_width; }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // The width of [movinginfo] as the window takes it (280 .. 1.5 x screen, else 465).
  static int CheckedWidth(int stored, int screenWidth);
  // Where the window opens when [movinginfo] has no place for it, or its
  // place is on no screen (screen coordinates): above the main window's
  // status bar, at its right end, so that it hides neither the caption
  // bar's menus nor the page's first rows. frame is the main window's rect,
  // statusTop the top of its status bar (frame.bottom without one).
  static RECT DefaultPlace(const RECT& frame, int statusTop, int width, int height);

private:
  CScrollInfoBar() = default;
  ~CScrollInfoBar() override;
  void Layout();
  HWND m_frame = nullptr;   // the main window, by handle (a dead one takes nothing)
  CMarquee* m_marquee = nullptr;
  CIconButton m_settings, m_close;
  int m_width = 465;
  bool m_dragging = false;
  QPoint m_dragFrom;
};

// The settings dialog (566): per marquee the content, the scroll style, the
// interval and pause factors (1-50000) and the colour; the floating window's
// always-on-top. OK copies the settings back into g_UserSettings.
struct roll_settings_copy {
  int infoType[2] = {}, scrollType[2] = {}, spaceTime[2] = {16, 25}, stopTime[2] = {50, 50};
  std::uint32_t colour[2] = {0xFF0000, 0xFF0000};
  int topMost = 0;
};
class CScrollInfoSettingsDlg : public CDialog {
public:
  enum : UINT {
    IDD = 566, IDC_WHICH = 2011, IDC_INFO_ROLL = 1374, IDC_INFO_STOCKS = 1375, IDC_SCROLL0 = 1378, IDC_SCROLL1 = 1379,
    IDC_SCROLL2 = 1380, IDC_SPACE = 1757, IDC_STOP = 1758, IDC_TOPMOST = 1821, IDC_COLOUR = 2012, IDC_GROUP = 5030
  };
  explicit CScrollInfoSettingsDlg(CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  void OnOK() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // Stores the fields into the copy of marquee `which`; FALSE (with the message) when a factor is out of range.
  BOOL SaveFields(int which);
  void LoadFields(int which);
  void SelectMarquee(int which);
  roll_settings_copy copy;
  CEdit& SpaceEdit() { return m_space; }
  CEdit& StopEdit() { return m_stop; }
  CComboBox& Which() { return m_which; }
  CButton& StocksRadio() { return m_infoStocks; }

  // 1 when the factor text is a number 1-50000.
  static int ValidFactor(const std::string& text, int* out);

private:
  int m_current = 0;
  CStatic m_whichLabel, m_spaceLabel, m_stopLabel, m_colourLabel;
  CComboBox m_which;
  CButton m_infoGroup, m_infoRoll, m_infoStocks, m_scrollGroup, m_scroll[3], m_group, m_topMost, m_ok, m_cancel;
  CEdit m_space, m_stop;
  CButton m_colour;
};

class CMyStatusBar;
class CMainFrame;
// Before the status bar is made: its rows' flags from the [Roll] settings and
// connect.cfg's switches, the fill and apply hooks, the logo folder.
void PrepareStatusRolls(CMyStatusBar* bar);
// The rows' flags after a change of the settings, the bar's height and the
// frame's layout, and the settings applied to the marquees.
void RelayoutStatusRolls(CMainFrame& f);
