// The road tests' fixture: the program started as kivw starts it, against
// the quote simulator in process.
#include "tests/support/road_fixture.h"

#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <memory>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <cstdlib>
#include <deque>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "common/globals.h"
#include "controls/caption_bar.h"
#include "controls/kbd_wizard_wnd.h"
#include "controls/select_stock_dlg.h"
#include "controls/local_stock_edit_dlgs.h"
#include "controls/local_stock_pages.h"
#include "controls/switch_ex.h"
#include "data/stock_table.h"
#include "shell/download_dlg.h"
#include "formula/plugin_xg_dlg.h"
#include "grid/hqgrid_view.h"
#include "pages/com_view.h"
#include "units/fxt/fxt_unit.h"
#include "units/zst/zst_unit.h"
#include "platform/core/file_util.h"
#include "platform/core/module.h"
#include "platform/gui/property_sheet.h"
#include "platform/gui/web_view.h"
#include "net/batch_requester.h"
#include "shell/download_dlg.h"
#include "shell/refresh_hq_dlg.h"
#include "platform/core/msgbox.h"
#include "platform/core/path.h"
#include "platform/gui/dialog.h"
#include "platform/gui/std_controls.h"
#include "shell/login_startup.h"
#include "shell/main_frame.h"
#include "common/state/look_settings.h"
#include "common/state/shell_state.h"
#include "shell/startup_wiring.h"
#include "shell/terminal_app.h"
#include "shell/view_list.h"
#include "tools/quote-sim/quote_sim.h"
#include "tools/quote-sim/sim_market.h"

namespace fs = std::filesystem;

namespace road {

namespace {

// The program's folder of the build (its modules and edition bundles):
// KIVW_BIN_DIR as ctest sets it, else bin/ beside the tests' folder.
std::string BinDir() {
  const char* v = std::getenv("KIVW_BIN_DIR");
  if (v && *v) return v;
  return (fs::path(ProgramDir()) / ".." / "bin").lexically_normal().string();
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), (std::streamsize)bytes.size());
}

// The one QApplication of the test binary, on the offscreen platform, with
// the program's own GUI back ends (as the program entry installs them).
void EnsureApplication() {
  static bool backends = false;
  if (QApplication::instance()) {
    if (!backends) InstallGuiBackends();   // an application made by another fixture
    backends = true;
    return;
  }
  backends = true;
  // A screen of a desktop's size (the offscreen default is 800 pixels wide).
  const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  std::string config;
  if (platform.isEmpty() || platform == "offscreen") {
    config = (fs::temp_directory_path() / ("kivw-road-screen-" + std::to_string(::getpid()) + ".json")).string();
    WriteBytes(config, "{\"screens\": [{\"name\": \"road\", \"x\": 0, \"y\": 0, \"width\": 1600, \"height\": 1000,"
                       " \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}");
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + config.c_str());
  }
  PrepareWebEngine();   // as the program entry does, before the application
  static int argc = 1;
  static char name[] = "kivw";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);   // lives for the whole binary
  if (!config.empty()) {
    std::error_code ec;
    fs::remove(config, ec);   // read by the platform at its start
  }
  InstallGuiBackends();
}

// The application object's hooks as its constructor made them, before the
// login's were installed over them (taken once per binary).
const startup_hooks& BaseHooks() {
  static const startup_hooks base = g_TheApp.m_hooks;
  return base;
}

}  // namespace

std::time_t TodayAtMinute(int minuteOfDay) {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  tm.tm_hour = minuteOfDay / 60;
  tm.tm_min = minuteOfDay % 60;
  tm.tm_sec = 0;
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

int StepLimitMs() {
  const char* v = std::getenv("KIVW_ROAD_WAIT_MS");
  const int ms = v ? std::atoi(v) : 0;
  return ms > 0 ? ms : 30000;
}

// The input queue, its delivery timer, the watch on pop-ups left open and
// the modal-dialog hook.
struct RoadTest::Input {
  struct Action {
    int delayMs = 0;
    std::function<void()> fn;
    std::function<bool()> until;   // a wait: the next actions wait until it holds
    std::string what;
    int limitMs = 0;   // how long the wait may take (0: the step limit)
  };
  QElapsedTimer waiting;   // how long the wait at the front has waited
  std::deque<Action> actions;
  QTimer deliver;
  QTimer watch;
  QElapsedTimer openSince;   // valid while the queue is empty and a pop-up is open
  int running = 0;           // actions being delivered (one may run a loop)
  std::unique_ptr<CModalDialogHook> dialogs;
};

namespace {

// The window that becomes active when the active window gone is gone (null
// for none): a pop-up's own window (a combo box's list gives the activation
// back to the dialog of the box), else the modal dialog, else the main frame.
// The offscreen platform hands the activation to a pop-up when it reports
// the pop-up shown; a pop-up opened and closed again before that report
// leaves the activation with a hidden window, and nobody has the keyboard.
QWidget* WindowBelowGone(QWidget* gone) {
  if (gone && gone->parentWidget())
    if (QWidget* own = gone->parentWidget()->window(); own && own != gone && own->isVisible()) return own;
  if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible()) return modal;
  if (QWidget* frame = g_MainFrame; frame && frame->isVisible()) return frame;
  return nullptr;
}

// The window of a loop of its own that is open now: a menu, a modal dialog
// or the keyboard spirit; null when none.
QWidget* OpenLoopWindow() {
  if (QWidget* w = QApplication::activePopupWidget()) return w;
  if (QWidget* w = QApplication::activeModalWidget()) return w;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* spirit = dynamic_cast<CKbdWizardWnd*>(w); spirit && spirit->isVisible() && !spirit->Ended()) return w;
  return nullptr;
}

void CloseLoopWindow(QWidget* w) {
  if (auto* spirit = dynamic_cast<CKbdWizardWnd*>(w)) spirit->EndDialog(IDCANCEL);
  else if (auto* dlg = dynamic_cast<CDialog*>(w)) dlg->EndDialog(IDCANCEL);
  else if (auto* qd = qobject_cast<QDialog*>(w)) qd->reject();
  else w->close();
}

}  // namespace

void RoadTest::SetUp() {
  EnsureApplication();
  // A fresh process's state: the whole market's quotes never fetched.
  g_LastFullQuoteRefresh = 0;
  m_cwd = fs::current_path().string();
  // The installation folder.
  std::string tmpl = (fs::temp_directory_path() / "kivw-road-XXXXXX").string();
  ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
  root = tmpl + "/";
  // The simulator as the demo runs it: one consistent market day.
  SimOptions o;
  o.seed = 1;
  o.szCount = o.shCount = 100;
  o.dayQuotes = true;
  // The day's clock stands after the close, whatever the hour the tests run
  // at (before the open the wall clock's day has no trades yet).
  o.clockMinute = 15 * 60 + 30;
  TuneSimulator(o);
  sim = std::make_unique<CQuoteSim>(o);
  ASSERT_TRUE(sim->Start()) << "the simulator cannot listen";
  // connect.cfg: the simulator as the one quote host, the automatic login.
  const std::string host = "\xb1\xbe\xbb\xfa\xc4\xa3\xc4\xe2\xd6\xf7\xd5\xbe";   // 本机模拟主站 in GBK
  WriteBytes(root + "connect.cfg", "[HQHOST]\r\nHostNum=1\r\nPrimaryHost=0\r\nHostName01=" + host +
                                       "\r\nIPAddress01=127.0.0.1\r\nPort01=" + std::to_string(sim->Port()) +
                                       "\r\n[Other]\r\nEmbedTabSel=1\r\nAutoLogo=1\r\nLogoTimeOut=8\r\nHintSwitch=0\r\n" +
                                       (StartNotice() ? "" : "NoUrgent=1\r\n") + ConnectOtherLines());
  WriteBytes(root + "Z0002/user.ini", "[Other]\r\nbTreeShow=1\r\n" + UserIniLines());
  ASSERT_EQ(WriteBaseTable(sim->Market(), o.seed, root + "base.dbf"), 0);
  // The edition bundles the program finds beside itself.
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(BinDir(), ec))
    if (e.path().extension() == ".rcc") fs::copy_file(e.path(), root + e.path().filename().string(), ec);
  PrepareInstallation();
  StartProgram();
}

std::string RoadTest::ReadFile(const std::string& rel) const {
  FlushAtomicWrites();   // a write still on the writer thread lands first
  std::ifstream f(root + rel, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

void RoadTest::WriteFile(const std::string& rel, const std::string& bytes) const { WriteBytes(root + rel, bytes); }

void RoadTest::StartProgram() {
  fs::current_path(root);   // the start takes the current folder holding connect.cfg as home
  SetModuleDir(BinDir());
  SetPluginProgramFolder(BinDir());   // the screening plug-ins beside the program
  SetMessageBoxBackend([this](const std::string& text, const std::string&, UINT type) {
    boxes.push_back(text);
    if (boxAnswers.empty()) return DefaultMessageBoxResult(type);
    const int answer = boxAnswers.front();
    boxAnswers.pop_front();
    return answer;
  });
  g_TheApp.m_hooks = BaseHooks();
  InstallLoginHooks(&g_TheApp.m_hooks);
  g_TheApp.m_restart = 0;
  // A login that never ends is cancelled after the step limit.
  QTimer guard;
  guard.setSingleShot(true);
  bool guardFired = false;
  QObject::connect(&guard, &QTimer::timeout, [&] {
    guardFired = true;
    if (auto* d = dynamic_cast<CDialog*>(QApplication::activeModalWidget())) d->EndDialog(IDCANCEL);
  });
  guard.start(StepLimitMs());
  const BOOL started = g_TheApp.InitInstance();
  guard.stop();
  ASSERT_FALSE(guardFired) << "the automatic login did not finish; messages: " << (boxes.empty() ? "" : boxes.back());
  ASSERT_TRUE(started) << "the start stopped at step " << g_TheApp.m_lastStep
                       << (boxes.empty() ? std::string() : "; message: " + boxes.back());
  ASSERT_NE(Frame(), nullptr);
  ASSERT_EQ(1, g_Online) << "not online after the login";
  // A start as the user sees it shows no message (a missing module of the
  // build, a settings file that cannot be read ...).
  startMessages.clear();
  for (const std::string& b : boxes) {
    if (StartMessageExpected(b)) startMessages.push_back(b);
    else ADD_FAILURE() << "the start showed the message \"" << b << "\"";
  }
  boxes.clear();
  // The input queue: one action per turn of whatever event loop runs.
  m_input = std::make_shared<Input>();
  Input* in = m_input.get();
  in->deliver.setSingleShot(true);
  QObject::connect(&in->deliver, &QTimer::timeout, [in] {
    if (in->actions.empty()) return;
    if (Input::Action& front = in->actions.front(); front.until) {
      if (!in->waiting.isValid()) in->waiting.start();
      if (!front.until()) {
        if (in->waiting.elapsed() < (front.limitMs > 0 ? front.limitMs : StepLimitMs())) {
          in->deliver.start(10);
          return;
        }
        ADD_FAILURE() << "the input waited in vain for " << front.what;
      }
      in->waiting.invalidate();
      in->actions.pop_front();
      if (!in->actions.empty()) in->deliver.start(in->actions.front().delayMs);
      return;
    }
    Input::Action next = std::move(in->actions.front());
    in->actions.pop_front();
    if (!in->actions.empty()) in->deliver.start(in->actions.front().delayMs);
    ++in->running;
    next.fn();   // may run a loop of its own; later actions are delivered inside it
    --in->running;
  });
  // A loop window open with nothing left to deliver is closed after the limit.
  in->watch.setInterval(20);
  QObject::connect(&in->watch, &QTimer::timeout, [this, in] {
    // The window manager's part, which the offscreen platform lacks: when
    // the active window goes, the modal dialog below it or the main frame
    // becomes active.
    if (QWidget* active = QApplication::activeWindow(); !active || !active->isVisible()) {
      QWidget* next = WindowBelowGone(active);
      if (next) next->activateWindow();
    }
    QWidget* open = in->actions.empty() ? OpenLoopWindow() : nullptr;
    if (!open) {
      in->openSince.invalidate();
      return;
    }
    // The download window works by itself while it runs: only its waits count.
    if (CDownloadDlg* d = OpenWindow<CDownloadDlg>(); d && d->Running()) {
      in->openSince.invalidate();
      return;
    }
    if (!in->openSince.isValid()) in->openSince.start();
    if (in->openSince.elapsed() < (openWindowLimitMs > 0 ? openWindowLimitMs : StepLimitMs())) return;
    in->openSince.invalidate();
    const std::string name = open->metaObject()->className() + std::string(" \"") + open->windowTitle().toStdString() + "\"";
    leftOpen.push_back(name);
    ADD_FAILURE() << "a window of its own loop was left open with no input to come: " << name;
    CloseLoopWindow(open);
  });
  in->watch.start();
  m_menus = std::make_unique<CMenuScript>();
  // Every later modal dialog: the test's function for it, else it is noted
  // and cancelled (nothing waits on a dialog nobody answers).
  in->dialogs = std::make_unique<CModalDialogHook>([this](CDialog& d) {
    // The whole market's quote refresh a report or a screening runs before
    // it computes ends by itself once the quotes are in; it is nobody's dialog.
    if (g_FullRefreshList && dynamic_cast<CRefreshHqDlg*>(&d)) return;
    ++m_dialogsSeen;
    dialogTitles.push_back(d.windowTitle().toStdString());
    if (m_dialogFns.empty()) {
      d.EndDialog(IDCANCEL);
      return;
    }
    auto fn = std::move(m_dialogFns.front());
    m_dialogFns.erase(m_dialogFns.begin());
    // The input for the dialog waits until it has the keyboard.
    AwaitActive(&d);
    if (fn) fn(d);
    // The keys it queued for the dialog are delivered in the dialog's loop.
    if (m_input && !m_input->actions.empty() && !m_input->deliver.isActive())
      m_input->deliver.start(m_input->actions.front().delayMs);
  });
  QWidget* frame = FrameWidget();
  frame->activateWindow();
  ASSERT_TRUE(WaitFor([&] { return ActiveView() != nullptr && QApplication::activeWindow() == frame; }))
      << "no first page active in the main frame";
}

void RoadTest::TearDown() {
  if (m_input) {
    m_input->actions.clear();
    m_input->deliver.stop();
    if (QWidget* open = OpenLoopWindow()) CloseLoopWindow(open);
  }
  m_input.reset();
  m_menus.reset();
  if (g_MainFrame || g_TheApp.m_lastStep > 0) g_TheApp.ExitInstance();
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
  if (sim) sim->Stop();
  sim.reset();
  SetMessageBoxBackend(nullptr);
  SetModuleDir("");
  SetPluginProgramFolder("");
  std::error_code ec;
  fs::current_path(m_cwd, ec);
  // Late work of the program (queued events) may still touch the folder:
  // it goes again once they ran.
  if (!root.empty()) fs::remove_all(root, ec);
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  if (!root.empty()) fs::remove_all(root, ec);
}

bool RoadTest::WaitFor(const std::function<bool()>& cond, int limitMs) {
  Input* in = m_input.get();
  auto delivered = [in] { return !in || (in->actions.empty() && in->running == 0); };
  if (in && !in->actions.empty() && !in->deliver.isActive()) in->deliver.start(in->actions.front().delayMs);
  return QTest::qWaitFor([&] { return delivered() && cond(); }, limitMs > 0 ? limitMs : StepLimitMs());
}

bool RoadTest::Idle(int limitMs) {
  const bool ok = WaitFor([] { return true; }, limitMs);
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
  return ok;
}

void RoadTest::Queue(int delayMs, std::function<void()> fn) {
  if (!m_input) {
    fn();
    return;
  }
  m_input->actions.push_back(Input::Action{delayMs, std::move(fn)});
  // Delivered by whatever event loop runs next (a test's wait, a dialog's loop).
  if (!m_input->deliver.isActive()) m_input->deliver.start(m_input->actions.front().delayMs);
}

QWidget* RoadTest::FocusWidget() const {
  if (QWidget* w = QApplication::focusWidget()) return w;
  if (QWidget* w = QApplication::activePopupWidget()) return w;
  if (QWidget* w = QApplication::activeModalWidget()) return w;
  if (QWidget* w = QApplication::activeWindow()) {
    // A window that is gone keeps no keyboard: the keys go where the window
    // manager puts the activation (the watch of the input queue moves it).
    if (w->isVisible()) return w;
    if (QWidget* next = WindowBelowGone(w)) return next->focusWidget() ? next->focusWidget() : next;
  }
  return FrameWidget();
}

namespace {

// The window that has the keyboard: the focus window, else the focus widget's.
QWindow* KeyboardWindow(QWidget* focus) {
  if (QWindow* w = QGuiApplication::focusWindow(); w && w->isVisible()) return w;
  return focus ? focus->window()->windowHandle() : nullptr;
}

}  // namespace

void RoadTest::Type(const QString& text, int delayMs) {
  for (QChar c : text) {
    const char ch = c.toLatin1();
    Queue(delayMs, [this, ch] { QTest::keyClick(FocusWidget(), ch); });
  }
}

void RoadTest::Key(Qt::Key key, Qt::KeyboardModifiers mods, int delayMs) {
  Queue(delayMs, [this, key, mods] { QTest::keyClick(FocusWidget(), key, mods); });
}

void RoadTest::TypeAsKeyboard(const QString& text, int delayMs) {
  for (QChar c : text) {
    const char ch = c.toLatin1();
    Queue(delayMs, [this, ch] {
      if (QWindow* w = KeyboardWindow(FocusWidget())) QTest::keyClick(w, ch);
    });
  }
}

void RoadTest::KeyAsKeyboard(Qt::Key key, Qt::KeyboardModifiers mods, int delayMs) {
  Queue(delayMs, [this, key, mods] {
    if (QWindow* w = KeyboardWindow(FocusWidget())) QTest::keyClick(w, key, mods);
  });
}

void RoadTest::Click(std::function<QWidget*()> w, std::function<QPoint()> p, Qt::MouseButton button,
                     Qt::KeyboardModifiers mods) {
  Queue(0, [w, p, button, mods] {
    QWidget* target = w();
    if (!target) return;
    QPoint at = p();
    // A control hosts its Qt widget, which takes the mouse.
    if (auto* ctrl = dynamic_cast<CQtCtrl*>(target); ctrl && ctrl->GetWidget()) {
      at = ctrl->GetWidget()->mapFrom(ctrl, at);
      target = ctrl->GetWidget();
    }
    QTest::mouseClick(target, button, mods, at);
  });
}

void RoadTest::Click(QWidget* w, QPoint p, Qt::MouseButton button) {
  QPointer<QWidget> target(w);
  Click([target] { return target.data(); }, [p] { return p; }, button);
}

CDownloadDlg* RoadTest::StartDayLinesDownload(CDialog& d) {
  auto* dl = dynamic_cast<CDownloadDlg*>(&d);
  auto* day = dl ? dynamic_cast<CButton*>(d.GetDlgItem(IDC_DL_DAYLINES)) : nullptr;
  EXPECT_NE(nullptr, day) << "the dialog is no day-data download";
  if (!day) return nullptr;
  if (day->GetCheck() != BST_CHECKED) ClickMiddle(day);
  ClickMiddle(d.GetDlgItem(IDOK));
  return dl;
}

void RoadTest::ClickMiddle(QWidget* w) {
  QPointer<QWidget> target(w);
  Click([target] { return target.data(); }, [target] { return target ? target->rect().center() : QPoint(); });
}

void RoadTest::DoubleClick(QWidget* w, QPoint p) {
  QPointer<QWidget> target(w);
  Queue(0, [target, p] {
    if (target) QTest::mouseDClick(target.data(), Qt::LeftButton, Qt::NoModifier, p);
  });
}

void RoadTest::Then(std::function<void()> fn) { Queue(0, std::move(fn)); }

void RoadTest::Await(std::function<bool()> cond, std::string what, int limitMs) {
  if (!m_input) return;
  m_input->actions.push_back(Input::Action{0, nullptr, std::move(cond), std::move(what), limitMs});
  if (!m_input->deliver.isActive()) m_input->deliver.start(m_input->actions.front().delayMs);
}

void RoadTest::OnNextDialog(std::function<void(CDialog&)> fn) { m_dialogFns.push_back(std::move(fn)); }

CMainFrame* RoadTest::Frame() const { return g_MainFrame; }
QWidget* RoadTest::FrameWidget() const { return g_MainFrame; }

IOpenView* RoadTest::ActiveView() const { return g_Views.GetActiveView(); }

std::string RoadTest::ActiveKind() const {
  IOpenView* v = ActiveView();
  if (!v) return "";
  // Derived kinds first.
  for (const char* k : {"Com2", "Com", "Grid", "BigMenu", "HomePage", "News", "Txt", "His", "WebInfo", "Cjzx", "Jbfx",
                        "AdvHq", "Jj", "TopFunc"})
    if (v->IsKindOf(k)) return k;
  return "?";
}

std::string RoadTest::ActiveCode() const {
  IOpenView* v = ActiveView();
  return v ? CodeOf(v->GetCurrentStock()) : "";
}

CComView* RoadTest::ActiveChartPage() const { return dynamic_cast<CComView*>(ActiveView()); }

void RoadTest::OpenPageOf(const std::string& code) {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
  Type(QString::fromStdString(code));
  AwaitSpirit();
  Key(Qt::Key_Return);
  ASSERT_TRUE(WaitFor([&] { return ActiveKind() == "Com" && ActiveCode() == code; }))
      << "the spirit opened no page of " << code;
}

CFxtUnit* RoadTest::OpenAnalysis(const std::string& code) {
  OpenPageOf(code);
  if (::testing::Test::HasFatalFailure()) return nullptr;
  if (ActivePageMode() != PAGE_ANALYSIS) Key(Qt::Key_F5);
  CFxtUnit* f = nullptr;
  const bool shown = WaitFor([&] {
    f = ActiveAnalysisChart();
    return ActivePageMode() == PAGE_ANALYSIS && f && AnalysisChartDrawn();
  });
  EXPECT_TRUE(shown) << "no analysis chart of " << code;
  return shown ? f : nullptr;
}

CZstUnit* RoadTest::OpenIntraday(const std::string& code) {
  OpenPageOf(code);
  if (::testing::Test::HasFatalFailure()) return nullptr;
  if (ActivePageMode() != PAGE_INTRADAY) Key(Qt::Key_F5);
  CZstUnit* z = nullptr;
  const bool shown = WaitFor([&] {
    z = ActiveIntradayChart();
    return ActivePageMode() == PAGE_INTRADAY && z && z->m_todayLoaded;
  });
  EXPECT_TRUE(shown) << "no intraday chart of " << code;
  return shown ? z : nullptr;
}

CUnit* RoadTest::ActivePageUnit(int type) const {
  CComView* page = ActiveChartPage();
  if (!page) return nullptr;
  for (int i = 0; i < page->table.unitCount; ++i)
    if (page->table.unitTypes[i] == type && page->table.units[i]) return page->table.units[i];
  return nullptr;
}

int RoadTest::ActivePageMode() const {
  CComView* p = ActiveChartPage();
  return p ? PageModeOf(p->pageCode) : 0;
}

std::vector<std::string> RoadTest::ActiveList() const {
  std::vector<std::string> out;
  IOpenView* v = ActiveView();
  if (!v) return out;
  std::vector<std::int16_t> list(6000);
  const int n = v->GetStockList(list.data());
  for (int i = 0; i < n; ++i) out.push_back(CodeOf(list[(std::size_t)i]));
  return out;
}

QWidget* RoadTest::ActiveWidget() const { return dynamic_cast<QWidget*>(ActiveView()); }

CHqgridView* RoadTest::ActiveGrid() const { return dynamic_cast<CHqgridView*>(ActiveView()); }

CSwitchEx* RoadTest::GridTabBar() const {
  CHqgridView* v = ActiveGrid();
  return v && v->Grid() ? v->Grid()->TabBar() : nullptr;
}

std::string RoadTest::TabCaption(std::string t) {
  const std::string mark = "▲";
  if (t.size() >= mark.size() && t.compare(t.size() - mark.size(), mark.size(), mark) == 0) t.resize(t.size() - mark.size());
  return t;
}

int RoadTest::GridTabIndex(const std::string& caption) const {
  CSwitchEx* bar = GridTabBar();
  for (int i = 0; bar && i < bar->GetItemCount(); ++i)
    if (TabCaption(bar->GetItemText(i)) == caption) return i;
  return -1;
}

void RoadTest::ClickGridTab(const std::string& caption) {
  CSwitchEx* bar = GridTabBar();
  RECT tab{}, label{};
  ASSERT_TRUE(bar && bar->GetItemRects(GridTabIndex(caption), &tab, &label)) << "no tab " << caption;
  Click(bar, QPoint((label.left + label.right) / 2, (label.top + label.bottom) / 2));
}

CFxtUnit* RoadTest::ActiveAnalysisChart() const {
  CComView* page = ActiveChartPage();
  if (!page) return nullptr;
  for (int i = 0; i < kMaxUnits && page->table.units[i]; ++i)
    if (auto* f = dynamic_cast<CFxtUnit*>(page->table.units[i])) return f;
  return nullptr;
}

CZstUnit* RoadTest::ActiveIntradayChart() const {
  CComView* page = ActiveChartPage();
  if (!page) return nullptr;
  for (int i = 0; i < kMaxUnits && page->table.units[i]; ++i)
    if (auto* z = dynamic_cast<CZstUnit*>(page->table.units[i])) return z;
  return nullptr;
}

std::string RoadTest::PaneTitle(int window) const {
  CFxtUnit* f = ActiveAnalysisChart();
  if (!f || window < 0 || window >= f->WindowCount()) return "";
  return f->WindowTitleText(window, 0);
}

QWidget* RoadTest::CaptionMenuButton(const std::string& title) const {
  if (!Frame()) return nullptr;
  CCaptionBar& bar = Frame()->CaptionBar();
  const std::vector<std::string>& texts = bar.GetMenuTexts();
  for (int i = 0; i < bar.GetMenuButtonCount() && i < (int)texts.size(); ++i)
    if (texts[(std::size_t)i].rfind(title, 0) == 0) return bar.GetMenuButton(i);
  return nullptr;
}

int RoadTest::ToolButton(unsigned command) const {
  const std::vector<tool_button>& b = Frame()->ToolBar().GetButtons();
  for (std::size_t i = 0; i < b.size(); ++i)
    if (b[i].command == command) return (int)i;
  return -1;
}

void RoadTest::ClickTool(unsigned command) {
  CImageToolBar& bar = Frame()->ToolBar();
  Click([&bar] { return static_cast<QWidget*>(&bar); }, [this, &bar, command] {
    const int i = ToolButton(command);
    const RECT r = i >= 0 ? bar.GetButtonRect(i) : RECT{};
    return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  });
}

void RoadTest::PickFromTool(unsigned command, const std::string& path) {
  Menus().ChoosePath(path);
  ClickTool(command);
  ASSERT_TRUE(WaitFor([&] { return Menus().Pending() == 0; })) << command << " dropped down no " << path;
}

bool RoadTest::TickBigStatusLineInOptions() {
  OnNextDialog([this](CDialog& d) {
    auto* options = dynamic_cast<CPropertySheet*>(&d);
    CPropertyPage* other = ShowSheetPage(options, "其他选项");
    if (!other) return;
    Click(other->GetDlgItem(1004), QPoint(8, 10));   // the box of 大字状态栏
    Then([this, options] { ClickMiddle(options->GetDlgItem(IDOK)); });
  });
  PickFromMenu("工具", "系统设置");
  return WaitFor([&] { return DialogsSeen() == 1 && !OpenWindow<CPropertySheet>(); });
}

CPropertyPage* RoadTest::ShowSheetPage(CPropertySheet* sheet, const std::string& caption) {
  for (int i = 0; sheet && i < sheet->GetPageCount(); ++i) {
    CPropertyPage* page = sheet->GetPage(i);
    if (!page || page->GetCaption() != caption) continue;
    sheet->SetActivePage(i);
    return sheet->GetActiveIndex() == i ? page : nullptr;
  }
  return nullptr;
}

void RoadTest::MakeCombinedIndex(const std::string& name, const std::vector<std::string>& codes, std::string* title) {
  struct windows {
    CPropertySheet* sheet = nullptr;
    CLocalIndexMngDlg* indexes = nullptr;
    CLocalIndexEditDlg* edit = nullptr;
  };
  auto w = std::make_shared<windows>();
  OnNextDialog([this, w, title](CDialog& d) {
    if (title) *title = d.windowTitle().toStdString();
    w->sheet = dynamic_cast<CPropertySheet*>(&d);
    w->indexes = w->sheet ? dynamic_cast<CLocalIndexMngDlg*>(w->sheet->GetActivePage()) : nullptr;
    if (w->indexes) ClickMiddle(w->indexes->GetDlgItem(CLocalIndexMngDlg::IDC_NEW));
  });
  OnNextDialog([this, w, name](CDialog& d) {
    w->edit = dynamic_cast<CLocalIndexEditDlg*>(&d);
    if (!w->edit) return;
    ClickMiddle(w->edit->GetDlgItem(CLocalIndexEditDlg::IDC_CODE));
    Type("001");
    ClickMiddle(w->edit->GetDlgItem(CLocalIndexEditDlg::IDC_NAME));
    Type(QString::fromStdString(name));
    ClickMiddle(w->edit->GetDlgItem(CLocalIndexEditDlg::IDC_ADD));
  });
  for (std::size_t k = 0; k < codes.size(); ++k)
    OnNextDialog([this, w, code = codes[k], last = k + 1 == codes.size()](CDialog& d) {   // the security chooser
      auto* chooser = dynamic_cast<CSelectStockDlg*>(&d);
      if (!chooser) return;
      ClickMiddle(&chooser->Filter());
      Type(QString::fromStdString(code));
      Then([chooser] { chooser->List().SetCurSel(0); });
      ClickMiddle(chooser->GetDlgItem(IDOK));
      AwaitActive(w->edit);
      if (!last) {
        ClickMiddle(w->edit->GetDlgItem(CLocalIndexEditDlg::IDC_ADD));
        return;
      }
      ClickMiddle(w->edit->GetDlgItem(IDOK));
      // The index is computed and listed.
      Await([w] { return !OpenWindow<CLocalIndexEditDlg>() && w->indexes && w->indexes->List().GetItemCount() == 1; },
            "the new index listed");
      AwaitActive(w->sheet);
      ClickMiddle(w->sheet->GetDlgItem(IDOK));
    });
  PickFromMenu("工具", "组合品种管理");
}

void RoadTest::PickFromMenu(const std::string& title, const std::string& path) {
  Menus().ChoosePath(path);
  Click([this, title] { return CaptionMenuButton(title); },
        [this, title] {
          QWidget* b = CaptionMenuButton(title);
          return b ? b->rect().center() : QPoint();
        });
}

std::vector<menu_item_info> RoadTest::LastMenu() const {
  if (!m_menus || m_menus->Tracked().empty()) return {};
  return m_menus->Tracked().back().items;
}

bool RoadTest::LastMenuEnabled(const std::string& path) const {
  for (const menu_item_info& it : LastMenu())
    if (it.path == path) return it.id != 0 && !(it.flags & (MF_GRAYED | MF_DISABLED));
  return false;
}

CKbdWizardWnd* RoadTest::OpenSpirit() const {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* spirit = dynamic_cast<CKbdWizardWnd*>(w); spirit && spirit->isVisible() && !spirit->Ended()) return spirit;
  return nullptr;
}

std::string RoadTest::SpiritText() const {
  CKbdWizardWnd* s = OpenSpirit();
  return s && s->Edit() ? s->Edit()->text().toStdString() : "";
}

std::vector<std::string> RoadTest::SpiritLines() const {
  std::vector<std::string> out;
  CKbdWizardWnd* s = OpenSpirit();
  if (s && s->List())
    for (int i = 0; i < s->List()->count(); ++i) out.push_back(s->List()->item(i)->text().toStdString());
  return out;
}

void RoadTest::AwaitActive(QWidget* window) {
  QPointer<QWidget> w(window);
  Await(
      [w] {
        if (!w) return true;   // gone: nothing to wait for
        QWidget* f = QApplication::focusWidget();
        return QApplication::activeWindow() == w->window() && (!f || f->window() == w->window());
      },
      "the window \"" + window->windowTitle().toStdString() + "\" to have the keyboard");
}

void RoadTest::AwaitSpirit() {
  Await(
      [this] {
        CKbdWizardWnd* s = OpenSpirit();
        QWidget* f = QApplication::focusWidget();
        return s && f && s->isAncestorOf(f);
      },
      "the keyboard spirit open with the focus");
}

QImage RoadTest::Screen(QWidget* w) const {
  if (!w || !w->isVisible()) return QImage();
  QWidget* top = w->window();
  QScreen* screen = top->screen();
  if (!screen) return QImage();
  const QPoint at = w->mapTo(top, QPoint(0, 0));
  return screen->grabWindow(top->winId(), at.x(), at.y(), w->width(), w->height()).toImage();
}

QImage RoadTest::Grab(QWidget* w) const { return w ? w->grab().toImage() : QImage(); }

int RoadTest::CountColour(const QImage& img, std::uint32_t colorref, QRect area) {
  const QRgb want = qRgb((int)(colorref & 0xFF), (int)((colorref >> 8) & 0xFF), (int)((colorref >> 16) & 0xFF)) & 0xFFFFFF;
  const QRect r = area.isEmpty() ? img.rect() : area.intersected(img.rect());
  int n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) n += (img.pixel(x, y) & 0xFFFFFF) == want;
  return n;
}

bool RoadTest::ChartBarsDrawn() const {
  QWidget* page = dynamic_cast<QWidget*>(ActiveChartPage());
  if (!page) return false;
  const QImage shot = Screen(page);
  const QRect chart(0, 0, shot.width() / 2, shot.height());
  return CountColour(shot, g_Colors[3], chart) + CountColour(shot, g_Colors[4], chart) > 200;
}

bool RoadTest::AnalysisChartDrawn() const {
  CFxtUnit* f = ActiveAnalysisChart();
  return f && f->m_barsShown && f->BarCount() > 0 && !f->m_requestPending && ChartBarsDrawn();
}

void RoadTest::OpenAnalysisChartFromGrid() {
  ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
  Key(Qt::Key_Return);
  ASSERT_TRUE(WaitFor([&] { return ActiveKind() == "Com" && ActivePageMode() == PAGE_ANALYSIS && ActiveAnalysisChart(); }))
      << "Enter on the first row opened no analysis chart";
  ASSERT_TRUE(WaitFor([&] { return AnalysisChartDrawn(); })) << "the day chart of " << ActiveCode() << " shows no bars";
}

std::string RoadTest::CodeOf(int stockNo) {
  if (stockNo < 0 || !g_StockTable) return "";
  const security_record* s = g_StockTable->GetStockByIndex(stockNo);
  return s ? std::string(s->code, strnlen(s->code, sizeof s->code)) : "";
}

int RoadTest::StockNo(const char* code, int market) { return g_StockTable ? g_StockTable->FindIndex(code, market) : -1; }

}  // namespace road
