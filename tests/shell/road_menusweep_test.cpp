// The sweep over every menu: on each main page (the quote grid, the analysis
// and the intraday chart of 600000, the history quotes report, a custom
// layout) every item enabled in the main menu bar and in the page's right
// button menu is picked as a click picks it, and something must come of it:
// a window or dialog, a message, another page, security or period, a file
// written, a different picture, another check mark. What opened is closed and
// the page set up again before the next item. An item that does nothing is a
// fault the user meets as a dead click; the test lists them all at the end.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include "controls/caption_bar.h"
#include "controls/frame_bars.h"
#include "controls/kbd_wizard_wnd.h"
#include "grid/his_view.h"
#include "grid/history_report.h"
#include "grid/hqgrid_unit.h"
#include "grid/hqgrid_view.h"
#include "pages/com_view.h"
#include "pages/com_view2.h"
#include "platform/core/process.h"
#include "platform/gui/dialog.h"
#include "platform/gui/printing.h"
#include "shell/main_frame.h"
#include "shell/view_list.h"
#include "tests/support/road_fixture.h"
#include "units/fxt/fxt_unit.h"
#include "units/zst/zst_unit.h"

namespace {

namespace fs = std::filesystem;
using road::RoadTest;

std::atomic<int> g_sweepLaunches{0};
long SweepLauncher(const std::vector<std::string>&, const std::string&) {
  ++g_sweepLaunches;
  return 4242;   // a pid: nothing runs
}

// An item to pick: the menu it is in ("报价" or "右键"), its path there, its command.
struct sweep_item {
  std::string menu;
  std::string path;
  UINT id = 0;
};

// What the user can tell apart before and after a pick.
struct sweep_look {
  IOpenView* view = nullptr;
  std::string kind, code;
  std::vector<std::string> list;
  int mode = 0;
  int period = -1;
  int dialogs = 0;
  std::size_t boxes = 0, menus = 0, closedWindows = 0;
  int launches = 0, prints = 0;
  std::set<QWidget*> windows;
  std::map<std::string, std::pair<std::uintmax_t, fs::file_time_type>> files;
  std::vector<QImage> picture;
};

// Items the sweep leaves alone, and items whose doing nothing is right where
// the sweep picks them, each with the reason.
struct sweep_allowed {
  const char* page;   // "" for every page
  UINT id;
  const char* menu;   // "" for every menu
  const char* why;
};
const sweep_allowed kSweepAllowed[] = {
    {"", 57665, "", "退出系统 closes the program (without a question by default): not picked here"},
    {"", 33298, "", "断开行情主站 takes the link down for the rest of the sweep: the connection's road test picks it"},
    {"报价", 33039, "", "报价分析 shows the quote grid, which is in front already"},
    {"分时图", 4331, "", "分时走势图 shows the intraday chart, which is in front already"},
    {"分时图", 33040, "", "即时分析 shows the intraday chart, which is in front already"},
    {"分析图", 33041, "", "技术分析 shows the analysis chart, which is in front already"},
    {"分析图", 34106, "", "取消当前证券绑定: 600000 is bound to no indicator template, there is no binding to cancel"},
    {"分析图", 33038, "", "删除指示: the chart shows no trading-system or colour-candle indication to remove"},
    {"", 571, "", "删除叠加品种: no security is overlaid on the chart, there is none to take off"},
    {"", 5070, "", "当日分时图: the chart shows today only already (its item is checked)"},
    {"版面", 2100, "", "the layout Sweep is the page in front already"},
    {"报表", 33068, "", "报表分析 shows the report page, which is in front already"},
    {"报价", 31977, "", "不排序 on a list in its own order already"},
    {"报价", 33046, "", "关闭所有窗口 with the kept quote grid the only page: there is nothing to close"},
    {"分时图", 32977, "右键", "投资日记 of the chart: the diary pane the menu bar's 投资日记 brought up is in front already"},
    {"版面", 32977, "右键", "投资日记 of the chart: the diary pane the menu bar's 投资日记 brought up is in front already"},
};

class RoadMenusweepTest : public RoadTest {
protected:
  void SetUp() override {
    SetProcessLauncher(&SweepLauncher);
    RoadTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(WaitFor([&] { return !ActiveList().empty(); })) << "the grid shows no list";
    // Windows of a loop of their own that are no dialog of ours (a file
    // chooser, a Qt dialog) are closed by a timer, as a user closes them.
    m_closer.setInterval(30);
    QObject::connect(&m_closer, &QTimer::timeout, [this] {
      QWidget* w = QApplication::activeModalWidget();
      if (!w || dynamic_cast<CDialog*>(w) || dynamic_cast<CKbdWizardWnd*>(w)) return;
      closed.push_back(w->metaObject()->className());
      if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
      else w->close();
    });
    m_closer.start();
  }
  void TearDown() override {
    m_closer.stop();
    RoadTest::TearDown();
    SetProcessLauncher(nullptr);
  }
  void PrepareInstallation() override {
    // A trader's favourites: 600000 and 000001.
    WriteFile("Z0002/blocknew/ZXG.blk", "\r\n1600000\r\n0000001");
    WriteFile("Z0002/pad/sweep.sp",
              "[DEAFULTGP]\r\nName=Sweep\r\nCmdNum=1\r\nUnitNum=3\r\nGPSetCode_Code1=1_600000\r\n"
              "[STEP0]\r\nUnitType=HQGRID_UNIT\r\nUnitStyle=HQGRID_AG\r\nIsContrallUnit=1\r\n"
              "[STEP1]\r\nSplitWhich=0\r\nHowToSplit=1\r\nSplitRatio=55\r\nUnitType=ZST_UNIT\r\n"
              "[STEP2]\r\nSplitWhich=1\r\nHowToSplit=-1\r\nSplitRatio=40\r\nUnitType=HQ_UNIT\r\n");
  }

  // ---- the pages ----
  void GridPage() {
    if (ActiveKind() == "Grid" && !ActiveList().empty()) return;
    if (ActiveKind() != "Grid") {
      PickFromMenu("功能", "报价分析");
      if (WaitFor([&] { return ActiveKind() == "Grid"; }, 3000) && !ActiveList().empty()) return;
    }
    PickFromMenu("报价", "上证Ａ股");
    ASSERT_TRUE(WaitFor([&] { return ActiveKind() == "Grid" && !ActiveList().empty(); }))
        << "no list in the quote grid; active " << ActiveKind() << ", views " << g_Views.GetViewCount() << " "
        << (g_Views.GetViewCount() ? g_Views.GetNameAt(0) : "") << " grid " << (ActiveGrid() ? 1 : 0);
  }
  QPoint GridRow() const {
    CHqgridView* v = ActiveGrid();
    if (!v || !v->Grid()) return QPoint(200, 80);
    const RECT r = v->Grid()->GetRect();
    return QPoint(r.left + 200, r.top + v->Grid()->headerHeight + v->Grid()->rowHeight * 3 + v->Grid()->rowHeight / 2);
  }
  // The chart page of 600000 in the mode: the page switched when it is
  // there, else opened from the grid with the keyboard spirit.
  void ChartPage(int mode, const char* item) {
    auto there = [&] {
      return ActiveKind() == "Com" && ActiveCode() == "600000" && ActivePageMode() == mode &&
             (mode == PAGE_ANALYSIS ? ActiveAnalysisChart() != nullptr : ActiveIntradayChart() != nullptr);
    };
    if (there()) return;
    if (ActiveKind() == "Com" && ActiveCode() == "600000") {
      PickFromMenu("功能", item);
      if (WaitFor(there, 3000)) return;
    }
    ASSERT_NO_FATAL_FAILURE(GridPage());
    // 上证Ａ股 starts with 600000: its chart from the menu when it is the grid's current row.
    if (ActiveCode() == "600000") {
      PickFromMenu("功能", item);
      if (WaitFor(there, 5000)) return;
    }
    // The keys go where the keyboard is: the main window active again, its menus closed.
    Idle();
    WaitFor([&] { return QApplication::activeWindow() == FrameWidget() && QApplication::focusWidget(); }, 3000);
    // The code typed, and Enter once the spirit offers it.
    Type("600000");
    AwaitSpirit();
    Await([this] {
      const std::vector<std::string> lines = SpiritLines();
      return !lines.empty() && lines[0].find("600000") != std::string::npos;
    }, "the spirit offering 600000");
    Key(Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return ActiveKind() == "Com" && ActiveCode() == "600000"; }))
        << "the spirit opened no page of 600000; active " << ActiveKind();
    if (ActivePageMode() != mode) Key(Qt::Key_F5);
    ASSERT_TRUE(WaitFor(there)) << "no chart of 600000 in mode " << mode;
  }
  void AnalysisPage() { ChartPage(PAGE_ANALYSIS, "技术分析"); }
  void IntradayPage() { ChartPage(PAGE_INTRADAY, "即时分析"); }
  QPoint ChartMiddle() const {
    if (CZstUnit* z = ActiveIntradayChart())
      return QPoint(z->rect.left + z->m_plotLeft + 200, z->rect.top + z->m_chartTop + 100);
    if (CFxtUnit* f = ActiveAnalysisChart())
      return QPoint((f->rect.left + f->rect.right) / 2, f->rect.top + (f->rect.bottom - f->rect.top) / 3);
    return QPoint(300, 200);
  }
  CHisView* Reports() const { return dynamic_cast<CHisView*>(ActiveView()); }
  void ReportPage() {
    auto filled = [&] {
      CHisView* v = Reports();
      return v && v->History()->Filled() && !v->History()->Calculating() && v->History()->rowCount > 0;
    };
    if (filled()) return;
    // The first time the day data comes down with the download window.
    boxAnswers.clear();
    if (!m_dayData) OnNextDialog([](CDialog&) {});
    m_dayData = true;
    openWindowLimitMs = 3 * road::StepLimitMs();
    PickFromMenu("分析", "历史行情报表");
    const bool ok = WaitFor(filled, 3 * road::StepLimitMs());
    openWindowLimitMs = 0;
    ASSERT_TRUE(ok) << "no history quotes report; active " << ActiveKind();
  }
  QPoint ReportRow() const {
    CHisView* v = Reports();
    if (!v) return QPoint(60, 80);
    const CHistoryReport* r = v->History();
    return QPoint(60, r->GetRect().top + r->headerHeight + 2 * r->rowHeight + 3);
  }
  CComView2* Layout() const { return dynamic_cast<CComView2*>(ActiveView()); }
  void LayoutPage() {
    if (Layout() && Layout()->fileName == "sweep" && Layout()->table.unitCount == 3) return;
    if (CComView2* p = Layout(); p && p->editing && p->fileName == "tmp") {
      // A new blank layout is left only with a name: it is saved under one.
      OnNextDialog([this](CDialog& d) {
        AwaitActive(&d);
        Type(QString("Junk%1").arg(++m_junk));
        Key(Qt::Key_Return);
      });
    }
    PickFromMenu("功能", "定制版面/Sweep");
    ASSERT_TRUE(WaitFor([&] { return Layout() && Layout()->table.unitCount == 3 && Layout()->table.units[2]; }))
        << "the layout did not open; active " << ActiveKind();
  }
  QPoint LayoutMiddle() const {
    CComView2* p = Layout();
    if (!p) return QPoint(300, 200);
    const RECT r = p->table.unitRects[1];
    return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }

  // ---- looking ----
  int Period() const {
    CFxtUnit* f = ActiveAnalysisChart();
    return f ? f->m_period : -1;
  }
  // The main window's picture and every other window's on the screen.
  std::vector<QImage> Picture() const {
    std::vector<QImage> out;
    QWidget* frame = FrameWidget();
    if (!frame) return out;
    QImage img = Grab(frame);
    // The status line's clock moves by itself.
    QWidget* status = &Frame()->StatusBar();
    if (status->isVisible()) {
      QPainter p(&img);
      p.fillRect(QRect(status->mapTo(frame, QPoint(0, 0)), status->size()), Qt::black);
    }
    out.push_back(img);
    for (QWidget* w : Windows())
      if (w != frame) out.push_back(Grab(w));
    return out;
  }
  static std::set<QWidget*> Windows() {
    std::set<QWidget*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && w->isWindow()) out.insert(w);
    return out;
  }
  void Files(sweep_look& l) const {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
      if (it->is_regular_file(ec)) l.files[it->path().string()] = {it->file_size(ec), it->last_write_time(ec)};
  }
  sweep_look Look() const {
    sweep_look l;
    l.view = ActiveView();
    l.kind = ActiveKind();
    l.code = ActiveCode();
    l.list = ActiveList();
    l.mode = ActivePageMode();
    l.period = Period();
    l.dialogs = DialogsSeen();
    l.boxes = boxes.size();
    l.menus = const_cast<RoadMenusweepTest*>(this)->Menus().Tracked().size();
    l.closedWindows = closed.size();
    l.prints = prints;
    l.launches = g_sweepLaunches.load();
    l.windows = Windows();
    Files(l);
    l.picture = Picture();
    return l;
  }
  // What changed since before ("" for nothing); the picture only when asked.
  std::string Difference(const sweep_look& b, bool picture) const {
    if (DialogsSeen() != b.dialogs) return "a dialog \"" + dialogTitles.back() + "\"";
    if (boxes.size() != b.boxes) return "a message \"" + boxes.back() + "\"";
    if (prints != b.prints) return "the printer's dialog";
    if (closed.size() != b.closedWindows) return "a window " + closed.back();
    if (g_sweepLaunches.load() != b.launches) return "a program started";
    if (ActiveView() != b.view || ActiveKind() != b.kind) return "the page " + ActiveKind();
    if (ActiveCode() != b.code) return "the security " + ActiveCode();
    if (ActivePageMode() != b.mode) return "the page mode";
    if (ActiveList() != b.list) return "the list";
    if (Period() != b.period) return "the period";
    if (const_cast<RoadMenusweepTest*>(this)->Menus().Tracked().size() > b.menus + 1 + m_checkMenus)
      return "a menu";
    for (QWidget* w : Windows())
      if (!b.windows.count(w)) return std::string("a window ") + w->metaObject()->className();
    sweep_look now;
    Files(now);
    if (now.files != b.files) return "a file written";
    if (picture && Picture() != b.picture) return "the picture";
    return "";
  }
  // The checked items of a tracked menu, as a string.
  static std::string Checks(const tracked_menu_info& m) {
    std::string s;
    for (const menu_item_info& it : m.items)
      if (it.flags & MF_CHECKED) s += it.path + ";";
    return s;
  }

  // ---- the menus ----
  void ClickCaption(int i) {
    Click([this, i] { return static_cast<QWidget*>(Frame()->CaptionBar().GetMenuButton(i)); },
          [this, i] {
            QWidget* b = Frame()->CaptionBar().GetMenuButton(i);
            return b ? b->rect().center() : QPoint();
          });
  }
  static bool Enabled(const menu_item_info& it) {
    return it.id != 0 && it.id != (UINT)-1 && !(it.flags & (MF_GRAYED | MF_DISABLED));
  }
  // The enabled items of the menu that open() brings up.
  std::vector<sweep_item> ItemsOf(const std::string& menu, const std::function<void()>& open) {
    std::vector<sweep_item> out;
    Menus().Do([&](const tracked_menu_info& m) -> UINT {
      for (const menu_item_info& it : m.items)
        if (Enabled(it)) out.push_back({menu, it.path, it.id});
      return 0;
    });
    open();
    EXPECT_TRUE(WaitFor([&] { return Menus().Pending() == 0; })) << "the menu " << menu << " did not open";
    Idle();   // the bar hears that its menu closed
    return out;
  }

  // Picks every enabled item of the bar and of the page's menu on the page
  // setUp() makes, and notes what did nothing.
  void Sweep(const std::string& page, const std::function<void()>& setUp, const std::function<QPoint()>& rightAt) {
    ASSERT_NO_FATAL_FAILURE(setUp());
    const BOOL tree = Frame()->TreePane().IsWindowVisible(), aux = Frame()->AuxPane().IsWindowVisible();
    std::vector<sweep_item> items;
    CCaptionBar& bar = Frame()->CaptionBar();
    for (int i = 0; i < bar.GetMenuButtonCount(); ++i) {
      const std::string title = MenuTextStem(bar.GetMenuTexts()[(std::size_t)i]);
      for (sweep_item& it : ItemsOf(title, [&] { ClickCaption(i); })) items.push_back(it);
    }
    auto openRight = [this, rightAt] {
      Click([this] { return ActiveWidget(); }, [rightAt] { return rightAt(); }, Qt::RightButton);
    };
    for (sweep_item& it : ItemsOf("右键", openRight)) items.push_back(it);
    ASSERT_FALSE(items.empty());
    // 关闭所有窗口 takes the pages down: it comes last.
    std::stable_partition(items.begin(), items.end(), [](const sweep_item& it) { return it.id != 33046; });
    if (std::getenv("KIVW_SWEEP_TRACE")) fprintf(stderr, "SWEEP %s: %zu items\n", page.c_str(), items.size());
    for (const sweep_item& it : items) {
      if (it.id == 57665) continue;
      const auto allowed = std::find_if(std::begin(kSweepAllowed), std::end(kSweepAllowed), [&](const sweep_allowed& a) {
        return a.id == it.id && (!*a.page || page == a.page) && (!*a.menu || it.menu == a.menu);
      });
      if (allowed != std::end(kSweepAllowed)) continue;
      const std::uint64_t t0 = road::SteadyMs();
      // The frame's panes as they were at the start (an item before may have switched them).
      if (Frame()->TreePane().IsWindowVisible() != tree) Frame()->ShowPane(0, tree);
      if (Frame()->AuxPane().IsWindowVisible() != aux) Frame()->ShowPane(1, aux);
      ASSERT_NO_FATAL_FAILURE(setUp());
      ASSERT_TRUE(Idle());
      const sweep_look before = Look();
      m_checkMenus = 0;
      // Questions are answered with No or Cancel: nothing is deleted or closed for good.
      boxAnswers.assign(8, IDCANCEL);
      if (std::getenv("KIVW_SWEEP_TRACE")) fprintf(stderr, "SWEEP set up and looked [%lld ms]\n", (long long)(road::SteadyMs() - t0));
      bool offered = false;
      std::string checks;
      Menus().Do([&](const tracked_menu_info& m) -> UINT {
        checks = Checks(m);
        for (const menu_item_info& mi : m.items)
          if (mi.path == it.path && mi.id == it.id && Enabled(mi)) offered = true;
        return offered ? it.id : 0;
      });
      auto openMenu = [&] {
        if (it.menu == "右键") openRight();
        else
          for (int i = 0; i < bar.GetMenuButtonCount(); ++i)
            if (MenuTextStem(bar.GetMenuTexts()[(std::size_t)i]) == it.menu) ClickCaption(i);
      };
      openMenu();
      ASSERT_TRUE(WaitFor([&] { return Menus().Pending() == 0; })) << it.menu << "/" << it.path;
      if (!offered) {
        if (std::getenv("KIVW_SWEEP_TRACE")) fprintf(stderr, "SWEEP %s %s/%s %u not offered\n", page.c_str(), it.menu.c_str(), it.path.c_str(), it.id);
        continue;
      }   // greyed by what came before: nothing to pick
      std::string what;
      WaitFor([&] { return !(what = Difference(before, false)).empty(); }, 300);
      if (what.empty()) {
        // A setting whose only sign is its check mark in the same menu.
        // Held by the script itself: a menu that does not open in time runs it later.
        auto after = std::make_shared<std::string>();
        Menus().Do([after](const tracked_menu_info& m) -> UINT {
          *after = Checks(m);
          return 0;
        });
        openMenu();
        WaitFor([&] { return Menus().Pending() == 0; });
        Idle();
        m_checkMenus = 1;
        if (*after != checks) what = "a check mark";
      }
      if (what.empty()) WaitFor([&] { return !(what = Difference(before, true)).empty(); }, 700);
      if (std::getenv("KIVW_SWEEP_TRACE")) fprintf(stderr, "SWEEP %s %s/%s %u -> %s  [%lld ms]\n", page.c_str(), it.menu.c_str(), it.path.c_str(), it.id, what.c_str(), (long long)(road::SteadyMs() - t0));
      ++picked;
      if (what.empty()) dead.push_back(page + ": " + it.menu + "/" + it.path + " (" + std::to_string(it.id) + ")");
      boxAnswers.clear();
      // Close what opened.
      for (QWidget* w : Windows())
        if (!before.windows.count(w) && w != FrameWidget()) w->close();
      ASSERT_TRUE(Idle());
    }
  }

  std::string DeadList() const {
    std::string s;
    for (const std::string& d : dead) s += "\n  " + d;
    return s;
  }

  std::vector<std::string> dead;
  int picked = 0;   // the items picked
  std::vector<std::string> closed;
  bool m_dayData = false;
  int m_junk = 0;
  QTimer m_closer;
  int prints = 0;
  std::size_t m_checkMenus = 0;   // menus the sweep opened itself to read the check marks
  // The printer's dialog and the print preview, answered with Cancel.
  CPrintDialogHook m_printHook{[this](const std::string&) {
    ++prints;
    return (int)IDCANCEL;
  }};
};

TEST_F(RoadMenusweepTest, EveryEnabledItemOnTheQuoteGridDoesSomething) {
  Sweep("报价", [&] { GridPage(); }, [&] { return GridRow(); });
  EXPECT_GT(picked, 80) << "the menus offered too few items to pick";
  EXPECT_TRUE(dead.empty()) << "items that did nothing:" << DeadList();
}

TEST_F(RoadMenusweepTest, EveryEnabledItemOnTheAnalysisChartDoesSomething) {
  Sweep("分析图", [&] { AnalysisPage(); }, [&] { return ChartMiddle(); });
  EXPECT_GT(picked, 80) << "the menus offered too few items to pick";
  EXPECT_TRUE(dead.empty()) << "items that did nothing:" << DeadList();
}

TEST_F(RoadMenusweepTest, EveryEnabledItemOnTheIntradayChartDoesSomething) {
  Sweep("分时图", [&] { IntradayPage(); }, [&] { return ChartMiddle(); });
  EXPECT_GT(picked, 80) << "the menus offered too few items to pick";
  EXPECT_TRUE(dead.empty()) << "items that did nothing:" << DeadList();
}

TEST_F(RoadMenusweepTest, EveryEnabledItemOnTheHistoryReportDoesSomething) {
  Sweep("报表", [&] { ReportPage(); }, [&] { return ReportRow(); });
  EXPECT_GT(picked, 80) << "the menus offered too few items to pick";
  EXPECT_TRUE(dead.empty()) << "items that did nothing:" << DeadList();
}

TEST_F(RoadMenusweepTest, EveryEnabledItemOnALayoutDoesSomething) {
  Sweep("版面", [&] { LayoutPage(); }, [&] { return LayoutMiddle(); });
  EXPECT_GT(picked, 80) << "the menus offered too few items to pick";
  EXPECT_TRUE(dead.empty()) << "items that did nothing:" << DeadList();
}

}  // namespace
