// The report analysis view's hot-sector and interval commands: the kind
// commands of each, their check marks, and the commands outside their mode.
#include <gtest/gtest.h>

#include "common/view_switch.h"
#include "grid/his_view.h"
#include "platform/core/menu.h"
#include "common/globals.h"
#include "common/state/shell_state.h"
#include "common/state/view_registry.h"
#include "common/trading_time.h"
#include "platform/core/msgbox.h"
#include "tests/grid/his_view_fixture.h"

namespace {

using kvtest::RecordingCmdUI;

// Drives the report analysis view by window messages, as a menu would, and reads back the view's
// mode, the kind each report holds and the command states it gives. One test moves from the
// hot-sector report (mode 0) to the interval report (mode 3) and checks that a sector kind command
// has no effect there. The other decides through a replaced clock and view registry whether the
// timer call may build again. Clock, registry, online flag and list flag are shared by the
// process, so that test sets them first and puts them back at its end.
class HisViewReportsTest : public kvtest::HisViewFixture {
protected:
  HisViewReportsTest() : HisViewFixture(1) {}
  // A new recorder for each query starts both fields at -1, so a state left from an earlier
  // command can't pass for this one's.
  RecordingCmdUI Update(UINT id) {
    RecordingCmdUI ui;
    ui.m_nID = id;
    view->OnUpdateCommand(&ui);
    return ui;
  }
};

TEST_F(HisViewReportsTest, TheKindCommandsActInTheirOwnReportAndAreCheckedThere) {
  view->SendMessage(UM_VIEW_COMMAND, 400, 0);
  ASSERT_EQ(0, view->Mode());
  view->SendMessage(WM_COMMAND, 33170, 0);   // 行业板块
  EXPECT_EQ(3, view->HotSector()->Kind());
  EXPECT_EQ(52, view->HotSector()->rowCount);
  EXPECT_EQ(1, Update(33170).checked);
  EXPECT_EQ(0, Update(33167).checked);
  EXPECT_EQ(1, Update(33082).checked);
  EXPECT_EQ(0, Update(33072).enabled) << "选择区间 is the interval report's";
  EXPECT_EQ(1, Update(33073).enabled);
  EXPECT_EQ(0, Update(33066).enabled) << "the sectors have no list type";
  EXPECT_EQ(-1, view->GetCurrentStock());

  // Sent while mode 0 is shown: the command has to switch the report as well as choose its kind.
  view->SendMessage(WM_COMMAND, 33087, 0);   // 区间量变幅度
  ASSERT_EQ(3, view->Mode());
  EXPECT_EQ(2, view->Interval()->Kind());
  EXPECT_EQ(1, Update(33087).checked);
  EXPECT_EQ(0, Update(33085).checked);
  EXPECT_EQ(1, Update(33199).checked);
  EXPECT_EQ(1, Update(33072).enabled);
  EXPECT_EQ(0, Update(33170).enabled) << "the sector kinds are the hot-sector report's";
  view->SendMessage(WM_COMMAND, 33168, 0);
  EXPECT_EQ(3, view->HotSector()->Kind()) << "no effect outside its report";
  EXPECT_EQ(view->Interval()->GetCurStock(), view->GetCurrentStock());
}

}  // namespace

namespace {

SYSTEMTIME g_clock{2024, 1, 5, 5, 10, 0, 0, 0};
void Clock(SYSTEMTIME* t) { *t = g_clock; }

// A registry with one active view.
struct ActiveRegistry : IViewRegistry {
  IOpenView* active = nullptr;
  int GetViewCount() const override { return active ? 1 : 0; }
  IOpenView* GetViewAt(int i) const override { return i == 0 ? active : nullptr; }
  IOpenView* GetActiveView() const override { return active; }
  void SetActive(int on, IOpenView* v) override {
    // With on at 0 nothing changes, so the timer test clears the active view by writing the field
    // itself.
    if (on) active = v;
  }
  bool OpenDocument(const char*) override { return false; }
};

// The 30-second timer builds today's hot sectors again only while online, in
// a session, with the view active and today shown.
TEST_F(HisViewReportsTest, TheTimerRefreshesTodaysHotSectorsOnlyInASession) {
  view->SendMessage(UM_VIEW_COMMAND, 400, 0);
  ASSERT_EQ(0, view->Mode());
  SetLocalClock(Clock);
  const int online = g_Online, notCurrent = g_ListNotCurrent;
  g_ListNotCurrent = 0;   // the list is today's
  IViewRegistry* kept = GetViewRegistry();
  ActiveRegistry reg;
  SetViewRegistry(&reg);
  reg.SetActive(1, view.get());
  // Read after the report is shown, so that the one timer call allowed to build accounts for the
  // whole +1 below.
  const int before = view->HotSector()->BuildCount();
  g_Online = 0;
  EXPECT_EQ(0, view->OnHotSectorTimer()) << "offline";
  g_Online = 1;
  g_clock.wHour = 20;
  EXPECT_EQ(0, view->OnHotSectorTimer()) << "evening";
  g_clock.wHour = 10;
  EXPECT_EQ(1, view->OnHotSectorTimer());
  EXPECT_EQ(before + 1, view->HotSector()->BuildCount());
  view->SendMessage(UM_VIEW_COMMAND, 401, 0);
  EXPECT_EQ(0, view->OnHotSectorTimer()) << "another report shown";
  // Cleared before mode 0 comes back, which leaves the missing active view as the one condition
  // not met.
  reg.active = nullptr;
  view->SendMessage(UM_VIEW_COMMAND, 400, 0);
  EXPECT_EQ(0, view->OnHotSectorTimer()) << "another view active";
  g_Online = online;
  g_ListNotCurrent = notCurrent;
  SetLocalClock(nullptr);
  SetViewRegistry(kept);
}

}  // namespace
