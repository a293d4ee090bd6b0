// The road tests' fixture: the whole program as kivw starts it, driven as a
// user drives it. Each test gets a temporary installation folder with real
// settings files (connect.cfg naming the quote simulator on its port,
// Z0002/user.ini), the simulator in process on a free port, the application
// object's start-up with the real login window (automatic login), the main
// frame shown offscreen; then keys go to whichever widget has the focus, as
// a keyboard sends them, and mouse clicks land at view coordinates. Every
// wait is on a condition with a time limit. UI thread only.
#pragma once
#include <gtest/gtest.h>

#include <QPoint>
#include <QRect>
#include <QString>
#include <QApplication>
#include <QImage>
#include <QWidget>
#include <Qt>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/menu_track.h"
#include "tools/quote-sim/quote_sim.h"

class CMainFrame;
class CDialog;
class CPropertySheet;
class CPropertyPage;
class CComView;
class CUnit;
class CHqgridView;
class CSwitchEx;
class CKbdWizardWnd;
class CFxtUnit;
class CZstUnit;
class IOpenView;

class CDownloadDlg;

namespace road {

// How long a road step may take before it counts as failed (milliseconds);
// generous, for sanitizer builds under load. KIVW_ROAD_WAIT_MS changes it.
int StepLimitMs();

// The monotonic clock in milliseconds, the program's clock for its timers.
inline std::uint64_t SteadyMs() {
  using namespace std::chrono;
  return (std::uint64_t)duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The moment of today's local date at a clock minute of the day (second 0):
// where a test that runs the terminal's clock by hand starts it, at the
// simulator's clock, so that the day it watches never runs into the next
// calendar day whatever the hour the test runs at.
std::time_t TodayAtMinute(int minuteOfDay);

class RoadTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  // Hooks of a test class, run before the start: the simulator's options,
  // more lines for Z0002/user.ini and connect.cfg [Other].
  virtual void TuneSimulator(SimOptions&) {}
  virtual std::string UserIniLines() const { return ""; }
  virtual std::string ConnectOtherLines() const { return ""; }
  // Whether the server's notice is shown at the start (a window the test
  // must close first); off, the installation has connect.cfg [Other] NoUrgent.
  virtual bool StartNotice() const { return false; }
  // More files of the installation, written before the start (root and the
  // per-user folder root + "Z0002/" exist then).
  virtual void PrepareInstallation() {}
  // A message the start may show in this test (a settings file the test made
  // unreadable); any other message of the start fails the test.
  virtual bool StartMessageExpected(const std::string&) const { return false; }
  // The messages of the start this test expected.
  std::vector<std::string> startMessages;
  // A file of the installation folder (path relative to root, "/" separated);
  // the program's writes still on its writer thread land before the read.
  std::string ReadFile(const std::string& rel) const;
  void WriteFile(const std::string& rel, const std::string& bytes) const;

  // The input is a queue, as a keyboard's and a mouse's are: every key,
  // click or step below is queued and delivered by the event loop one after
  // the other (delayMs after the one before; 0: at full speed), each to the
  // widget that has the focus at its moment. So keys typed while a pop-up
  // runs its own loop (the keyboard spirit, a menu, a dialog) reach the
  // pop-up, as they would from a keyboard. Nothing is delivered before the
  // next wait.

  // Waits, pumping the event loop, until the input queue is delivered and
  // cond holds, or the limit passed (0: StepLimitMs()). True when it held.
  bool WaitFor(const std::function<bool()>& cond, int limitMs = 0);
  // Delivers the queued input and lets the events it caused run.
  bool Idle(int limitMs = 0);

  // Keys, to QApplication::focusWidget() (else the active window).
  void Type(const QString& text, int delayMs = 0);
  void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier, int delayMs = 0);
  // The same through the window system: the focus window gets the key as
  // from a real keyboard (shortcut override, then the focus widget).
  void TypeAsKeyboard(const QString& text, int delayMs = 0);
  void KeyAsKeyboard(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier, int delayMs = 0);
  // The mouse, at coordinates of the widget (looked up when the click is
  // delivered: a function, so it may name a widget that opens later).
  void Click(std::function<QWidget*()> w, std::function<QPoint()> p, Qt::MouseButton button = Qt::LeftButton,
             Qt::KeyboardModifiers mods = Qt::NoModifier);
  void Click(QWidget* w, QPoint p, Qt::MouseButton button = Qt::LeftButton);
  void DoubleClick(QWidget* w, QPoint p);
  // A step of the test that runs in its turn of the queue (inside whatever
  // loop runs then: it may look at an open pop-up).
  void Then(std::function<void()> fn);
  // Queued: the input after it waits until cond holds (checked in whatever
  // loop runs then); after limitMs (0: the step limit) the test fails with
  // what and the input goes on. A wait on a long piece of work (a download)
  // gives the limit it gives the window (openWindowLimitMs).
  void Await(std::function<bool()> cond, std::string what, int limitMs = 0);
  QWidget* FocusWidget() const;

  // Modal dialogs: fn runs on the next modal dialog once it is shown; it may
  // queue keys for it and return (the dialog then runs with them). A modal
  // dialog nobody expected is noted in dialogTitles and cancelled at once.
  void OnNextDialog(std::function<void(CDialog&)> fn);
  // Forgets the functions OnNextDialog queued that no dialog took (for a
  // dialog that may close by itself before it is shown).
  void ForgetDialogFns() { m_dialogFns.clear(); }
  int DialogsSeen() const { return m_dialogsSeen; }
  std::vector<std::string> dialogTitles;   // every modal dialog's window title, in order
  // A pop-up, menu or dialog still open when the queue is empty is closed
  // after the step limit (the test fails then): nothing hangs.
  std::vector<std::string> leftOpen;
  // How long such a window may stay open with no input to come (0: the step
  // limit); a test that waits on a long piece of work (a download) raises it.
  int openWindowLimitMs = 0;

  // Menus: the terminal's menus run through the menu tracker's script on
  // this platform (the offscreen platform has no real pop-up menus): a
  // click on a caption-bar button opens its menu, whose items (with their
  // update rules applied) the script answers, as a user picks an item. An
  // item that is greyed or absent is not chosen (the menu is cancelled).
  CMenuScript& Menus() { return *m_menus; }
  // Clicks the caption bar's menu button whose text starts with title
  // ("报价") and picks the item of path in its menu ("上证Ａ股",
  // "定制版面/初始版面"). Queued like the other input.
  void PickFromMenu(const std::string& title, const std::string& path);
  // The items of the last menu that opened (empty before).
  std::vector<menu_item_info> LastMenu() const;
  // Whether the last menu had the item of path and it was enabled.
  bool LastMenuEnabled(const std::string& path) const;
  QWidget* CaptionMenuButton(const std::string& title) const;
  // The main tool bar's button of a command, -1 when the bar has none.
  int ToolButton(unsigned command) const;
  // A click in the middle of the command's button (found when the click is delivered).
  void ClickTool(unsigned command);
  // The button drops down its menu and the item of path is picked there.
  void PickFromTool(unsigned command, const std::string& path);
  // Opens 工具/系统设置, ticks 大字状态栏 on its other options and presses OK;
  // true once the sheet has closed (the first dialog of the test).
  bool TickBigStatusLineInOptions();
  // Queued: 工具/组合品种管理, 新建 on its page, the code 001 and the name
  // typed, each code picked in the security chooser, then OK in the edit
  // dialog and in the sheet (the sheet's title into *title). Four dialogs
  // and one per code go by.
  void MakeCombinedIndex(const std::string& name, const std::vector<std::string>& codes, std::string* title = nullptr);
  // The page of the open sheet with that caption, brought to the front as a
  // click on its tab does; null when the sheet has none.
  static CPropertyPage* ShowSheetPage(CPropertySheet* sheet, const std::string& caption);

  // What the user sees.
  CMainFrame* Frame() const;
  QWidget* FrameWidget() const;
  IOpenView* ActiveView() const;
  // The short name of the active view's class: "Grid", "Com" ... ("" for none).
  std::string ActiveKind() const;
  // The code of the security the active view shows ("" for none).
  std::string ActiveCode() const;
  // The active view as the standard chart page (null when it is none).
  CComView* ActiveChartPage() const;
  // The code typed in the spirit over the grid's list and Enter: its chart
  // page is active (a fatal failure when it does not open).
  void OpenPageOf(const std::string& code);
  // Its page and then F5 when needed: the intraday chart with today's
  // minutes loaded (null, with a failure, when it does not come).
  CZstUnit* OpenIntraday(const std::string& code);
  // The same with the analysis chart drawn.
  CFxtUnit* OpenAnalysis(const std::string& code);
  // The first unit of a kind (HQ10_UNIT ...) on the active chart page (null when none).
  CUnit* ActivePageUnit(int type) const;
  template <class Unit>
  Unit* UnitOf(int type) const {
    return dynamic_cast<Unit*>(ActivePageUnit(type));
  }
  // The chart page's mode: PAGE_INTRADAY, PAGE_ANALYSIS ... (0 when no page).
  int ActivePageMode() const;
  // The codes of the list the active view shows (grid rows, the page's list).
  std::vector<std::string> ActiveList() const;
  // The active view as the quote grid (null when it is none).
  CHqgridView* ActiveGrid() const;
  // The active grid's bottom tab bar (null when none), a tab's index by its
  // caption (without a drop-down tab's ▲; -1 when none), and a click in the
  // middle of that tab's label (a fatal failure without the tab).
  CSwitchEx* GridTabBar() const;
  static std::string TabCaption(std::string t);
  int GridTabIndex(const std::string& caption) const;
  void ClickGridTab(const std::string& caption);
  // The chart units of the active page (null when it shows none).
  CFxtUnit* ActiveAnalysisChart() const;
  CZstUnit* ActiveIntradayChart() const;
  // The title line of a window (pane) of the analysis chart: its indicator
  // with its values ("MACD(12,26,9) DIF:..."); "" without a chart or window.
  std::string PaneTitle(int window) const;
  // The keyboard spirit while it is open (null otherwise), its typed text
  // and its candidate lines.
  CKbdWizardWnd* OpenSpirit() const;
  std::string SpiritText() const;
  std::vector<std::string> SpiritLines() const;
  // Queued: the input after it waits until the spirit is open and has the
  // keyboard focus (a user who looks before typing on).
  void AwaitSpirit();
  // Queued: the input after it waits until the window is the active one with
  // the focus inside it (a window that is gone is not waited for). The input
  // a dialog's OnNextDialog function queues waits so for its dialog.
  void AwaitActive(QWidget* window);
  // The visible top-level window of this class (a modeless dialog, a list
  // window), null when none.
  template <class T>
  static T* OpenWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* t = dynamic_cast<T*>(w); t && w->isVisible()) return t;
    return nullptr;
  }
  // Clicks the middle of a control (a dialog's button: the Qt widget it hosts).
  void ClickMiddle(QWidget* w);
  // In the open 盘后数据下载 dialog d: the day lines ticked and 开始下载
  // clicked; the dialog, or null (with a failure) when d is another.
  CDownloadDlg* StartDayLinesDownload(CDialog& d);
  // The active view's widget.
  QWidget* ActiveWidget() const;
  // What the screen shows of the widget now: the window's picture as last
  // flushed (not a fresh paint, so a view that was not repainted shows as
  // it was).
  QImage Screen(QWidget* w) const;
  // A fresh paint of the widget.
  QImage Grab(QWidget* w) const;
  // Pixels of exactly this scheme colour (COLORREF 0x00BBGGRR) in the rect
  // of the picture (all of it when empty).
  static int CountColour(const QImage& img, std::uint32_t colorref, QRect area = QRect());
  // Whether the active chart page draws bars: candles or volume sticks in the
  // rise and fall colours on the chart's half of the page.
  bool ChartBarsDrawn() const;
  // The active analysis chart shows bars of its period, drawn, with no request outstanding.
  bool AnalysisChartDrawn() const;
  // Enter on the grid's first row: the analysis chart of its security, drawn.
  void OpenAnalysisChartFromGrid();
  // Every message box's text, in order; answered with the next of
  // boxAnswers (IDYES, IDNO ...), else with the box's default button.
  std::vector<std::string> boxes;
  std::deque<int> boxAnswers;

  // Stock number <-> code of the securities table.
  static std::string CodeOf(int stockNo);
  static int StockNo(const char* code, int market);

  std::unique_ptr<CQuoteSim> sim;
  std::string root;   // the installation folder, "/" separated, ending in "/"

private:
  void StartProgram();
  void Queue(int delayMs, std::function<void()> fn);
  std::string m_cwd;
  std::vector<std::function<void(CDialog&)>> m_dialogFns;
  int m_dialogsSeen = 0;
  struct Input;
  std::shared_ptr<Input> m_input;
  std::unique_ptr<CMenuScript> m_menus;
};

}  // namespace road
