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
#include <QImage>
#include <Qt>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tools/quote-sim/quote_sim.h"

class CMainFrame;
class CDialog;
class CComView;
class IOpenView;
class QWidget;

namespace road {

// How long a road step may take before it counts as failed (milliseconds);
// generous, for sanitizer builds under load. KIVW_ROAD_WAIT_MS changes it.
int StepLimitMs();

class RoadTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  // Hooks of a test class, run before the start: the simulator's options,
  // more lines for Z0002/user.ini and connect.cfg [Other].
  virtual void TuneSimulator(SimOptions&) {}
  virtual std::string UserIniLines() const { return ""; }
  virtual std::string ConnectOtherLines() const { return ""; }

  // Waits, pumping the event loop, until cond holds or the limit passed
  // (0: StepLimitMs()). True when it held.
  bool WaitFor(const std::function<bool()>& cond, int limitMs = 0);
  // Lets queued events and zero timers run (no condition).
  void Settle();

  // The keyboard: keys go to the widget that has the focus at the moment of
  // each key (QApplication::focusWidget(), else the active window), one key
  // after the other, delayMs apart (0: at full speed).
  void Type(const QString& text, int delayMs = 0);
  void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier, int delayMs = 0);
  // The same through the window system (the focus window gets the key as
  // from a real keyboard, shortcuts and all).
  void TypeAsKeyboard(const QString& text, int delayMs = 0);
  void KeyAsKeyboard(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier, int delayMs = 0);
  QWidget* FocusWidget() const;

  // The mouse, at coordinates of the widget.
  void Click(QWidget* w, QPoint p, Qt::MouseButton button = Qt::LeftButton,
             Qt::KeyboardModifiers mods = Qt::NoModifier);
  void DoubleClick(QWidget* w, QPoint p);

  // Modal dialogs: fn runs on the next modal dialog once it is shown (keys
  // and clicks reach it from there); it must close the dialog, else the
  // dialog is cancelled after the step limit and the test fails.
  void OnNextDialog(std::function<void(CDialog&)> fn);
  int DialogsSeen() const { return m_dialogsSeen; }
  std::vector<std::string> dialogTitles;   // every modal dialog's window title, in order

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
  // The chart page's mode: PAGE_INTRADAY, PAGE_ANALYSIS ... (0 when no page).
  int ActivePageMode() const;
  // The codes of the list the active view shows (grid rows, the page's list).
  std::vector<std::string> ActiveList() const;
  // The active view's widget and a picture of it as drawn now.
  QWidget* ActiveWidget() const;
  QImage Grab(QWidget* w) const;
  // Pixels of exactly this scheme colour (COLORREF 0x00BBGGRR) in the rect
  // of the picture (all of it when empty).
  static int CountColour(const QImage& img, std::uint32_t colorref, QRect area = QRect());
  // Whether the active chart page draws bars: candles or volume sticks in the
  // rise and fall colours on the chart's half of the page.
  bool ChartBarsDrawn() const;
  // Every message box's text, in order (answered with its default button).
  std::vector<std::string> boxes;

  // Stock number <-> code of the securities table.
  static std::string CodeOf(int stockNo);
  static int StockNo(const char* code, int market);

  std::unique_ptr<CQuoteSim> sim;
  std::string root;   // the installation folder, "/" separated, ending in "/"

private:
  void StartProgram();
  std::string m_cwd;
  std::vector<std::function<void(CDialog&)>> m_dialogFns;
  int m_dialogsSeen = 0;
  struct Hooks;
  std::shared_ptr<Hooks> m_hooks;
};

}  // namespace road
