// The hot-sector report panel through its exported entry points, with a
// host that serves sectors: the ranking, the checks on what the host hands
// over, the keys, the wheel, the double click and the kinds; the host's
// title, columns and right-click menu.
#include <gtest/gtest.h>

#include <QContextMenuEvent>
#include <QPixmap>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "modules/rmreport/rmreport_api.h"
#include "platform/core/module.h"

namespace {

struct fake_host {
  std::vector<rmreport_row> rows;
  int claim = -1;   // the count the host reports (-1: the rows it has)
  std::vector<int> opened, kinds, asked;
  std::vector<int> menus;   // the sector of each right click
  std::string title;
  int titleClaim = -1;      // the length the host reports (-1: the title's)
  int columns = RR_COLUMNS;
};

int Rows(void* c, int kind, rmreport_row* out, int max) {
  auto* h = static_cast<fake_host*>(c);
  h->asked.push_back(kind);
  const int n = std::min((int)h->rows.size(), max);
  for (int i = 0; i < n; ++i) out[i] = h->rows[(std::size_t)i];
  return h->claim >= 0 ? h->claim : n;
}
void Open(void* c, int id) { static_cast<fake_host*>(c)->opened.push_back(id); }
void Kind(void* c, int kind) { static_cast<fake_host*>(c)->kinds.push_back(kind); }
int May(void*) { return 1; }
void Menu(void* c, int, int, int id) { static_cast<fake_host*>(c)->menus.push_back(id); }
int Title(void* c, char* out, int size) {
  auto* h = static_cast<fake_host*>(c);
  std::memcpy(out, h->title.data(), std::min((std::size_t)size, h->title.size()));   // no terminator of its own
  return h->titleClaim >= 0 ? h->titleClaim : (int)h->title.size();
}
int Columns(void* c) { return static_cast<fake_host*>(c)->columns; }

rmreport_row Row(int id, const char* name, float change, int members = 10) {
  rmreport_row r{};
  r.sectorId = id;
  std::strncpy(r.name, name, sizeof r.name - 1);
  r.members = members;
  r.rising = members / 2;
  r.averageChange = change;
  r.amount = 1e8;
  std::strncpy(r.leader, "lead", sizeof r.leader - 1);
  r.leaderChange = change + 1;
  return r;
}

template <class F>
F Entry(HMODULE m, const char* name) {
  return reinterpret_cast<F>(GetProcAddress(m, name));
}

class RmreportTest : public ::testing::Test {
protected:
  void SetUp() override {
    const char* bin = std::getenv("KIVW_BIN_DIR");
    ASSERT_NE(bin, nullptr);
    lib = LoadModuleFrom(std::string(bin) + "/", "Rmreport");
    ASSERT_NE(lib, nullptr) << GetModuleError();
    create = Entry<PFN_RR_Create>(lib, "RR_Create");
    destroy = Entry<PFN_RR_Destroy>(lib, "RR_Destroy");
    move = Entry<PFN_RR_Move>(lib, "RR_Move");
    refresh = Entry<PFN_RR_Refresh>(lib, "RR_Refresh");
    setKind = Entry<PFN_RR_SetKind>(lib, "RR_SetKind");
    getState = Entry<PFN_RR_GetState>(lib, "RR_GetState");
    getRow = Entry<PFN_RR_GetRow>(lib, "RR_GetRow");
    ASSERT_TRUE(create && destroy && move && refresh && setKind && getState && getRow);
    host.rows = {Row(401, "north", 1.5f), Row(402, "south", -2.0f), Row(403, "empty", 0, 0), Row(404, "east", 3.25f)};
    parent.resize(500, 400);
  }
  void TearDown() override {
    if (panel) destroy(panel);
  }
  void Make(int kind = 2, bool full = false) {
    const rmreport_host h = full ? rmreport_host{&host, &Rows, &Open, &Kind, &May, &Menu, &Title, &Columns}
                                 : rmreport_host{&host, &Rows, &Open, &Kind, &May};
    panel = create(&parent, &h, kind);
    ASSERT_NE(panel, nullptr);
    move(panel, 0, 0, 500, 400);
    parent.show();
  }
  rmreport_state State() const {
    rmreport_state s{};
    getState(panel, &s);
    return s;
  }
  int IdAt(int i) const {
    rmreport_row r{};
    return getRow(panel, i, &r) ? r.sectorId : -1;
  }
  QWidget* Wnd() const { return parent.findChild<QWidget*>("hidef10wnd"); }

  HMODULE lib = nullptr;
  PFN_RR_Create create = nullptr;
  PFN_RR_Destroy destroy = nullptr;
  PFN_RR_Move move = nullptr;
  PFN_RR_Refresh refresh = nullptr;
  PFN_RR_SetKind setKind = nullptr;
  PFN_RR_GetState getState = nullptr;
  PFN_RR_GetRow getRow = nullptr;
  QWidget parent;
  fake_host host;
  void* panel = nullptr;
};

TEST_F(RmreportTest, SectorsAreRankedByTheirAverageChangeEmptyOnesLast) {
  Make(2);
  ASSERT_EQ(host.asked, std::vector<int>({2}));
  EXPECT_EQ(State().rows, 4);
  EXPECT_EQ(IdAt(0), 404);
  EXPECT_EQ(IdAt(1), 401);
  EXPECT_EQ(IdAt(2), 402);
  EXPECT_EQ(IdAt(3), 403);
  EXPECT_EQ(IdAt(4), -1);
}

TEST_F(RmreportTest, WhatTheHostHandsOverIsChecked) {
  host.rows[0].name[sizeof host.rows[0].name - 1] = 'x';   // no terminator
  std::memset(host.rows[0].name, 'n', sizeof host.rows[0].name);
  host.rows[1].averageChange = std::nanf("");
  host.rows[1].rising = 99;   // more risers than members
  host.rows[2].members = -4;
  host.claim = 100000;        // more rows than there is room for
  Make(2);
  EXPECT_LE(State().rows, RR_MAX_ROWS);
  for (int i = 0; i < State().rows; ++i) {
    rmreport_row r{};
    ASSERT_TRUE(getRow(panel, i, &r));
    EXPECT_LT(strnlen(r.name, sizeof r.name), sizeof r.name);
    EXPECT_TRUE(std::isfinite(r.averageChange));
    EXPECT_GE(r.members, 0);
    EXPECT_LE(r.rising, r.members);
  }
}

TEST_F(RmreportTest, KeysWheelAndDoubleClickSelectAndOpen) {
  Make(2);
  QWidget* w = Wnd();
  ASSERT_NE(w, nullptr);
  w->setFocus();
  QTest::keyClick(w, Qt::Key_Down);
  EXPECT_EQ(State().selected, 0);
  QTest::keyClick(w, Qt::Key_Down);
  EXPECT_EQ(State().selected, 1);
  QTest::keyClick(w, Qt::Key_Return);
  ASSERT_EQ(host.opened, std::vector<int>({401}));
  // The wheel towards the user: one row down; away: one up.
  QWheelEvent down(QPointF(50, 100), w->mapToGlobal(QPointF(50, 100)), QPoint(), QPoint(0, -120), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(w, &down);
  EXPECT_EQ(State().selected, 2);
  QWheelEvent up(QPointF(50, 100), w->mapToGlobal(QPointF(50, 100)), QPoint(), QPoint(0, 120), Qt::NoButton,
                 Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(w, &up);
  EXPECT_EQ(State().selected, 1);
  // A double click on the header line opens nothing; on a row, that row.
  QTest::mouseDClick(w, Qt::LeftButton, {}, QPoint(50, 30));
  EXPECT_EQ(host.opened.size(), 1u);
  QTest::mouseDClick(w, Qt::LeftButton, {}, QPoint(50, 40 + 2));
  ASSERT_EQ(host.opened.size(), 2u);
  EXPECT_EQ(host.opened[1], 404);
}

TEST_F(RmreportTest, AnotherKindAsksForItsRowsAndTellsTheHost) {
  Make(9);   // outside the kinds: all
  EXPECT_EQ(State().kind, 0);
  setKind(panel, 3);
  EXPECT_EQ(State().kind, 3);
  EXPECT_EQ(host.asked.back(), 3);
  EXPECT_EQ(host.kinds, std::vector<int>({3}));
  const int builds = State().builds;
  refresh(panel);
  EXPECT_EQ(State().builds, builds + 1);
}

TEST_F(RmreportTest, TheRightButtonGoesToTheHostsMenuWithTheRowUnderIt) {
  Make(2, true);
  QWidget* w = Wnd();
  ASSERT_NE(w, nullptr);
  // Row 1 (401) under the point: selected first, then the host's menu.
  QTest::mouseClick(w, Qt::RightButton, {}, QPoint(50, 40 + 20 + 2));
  ASSERT_EQ(host.menus, std::vector<int>({401}));
  EXPECT_EQ(State().selected, 1);
  // On the header line nothing is selected anew: the row kept.
  QTest::mouseClick(w, Qt::RightButton, {}, QPoint(50, 5));
  ASSERT_EQ(host.menus.size(), 2u);
  EXPECT_EQ(host.menus[1], 401);
  // The context menu event of the mouse opens nothing more (the release did); the menu key does.
  QContextMenuEvent mouse(QContextMenuEvent::Mouse, QPoint(50, 5), w->mapToGlobal(QPoint(50, 5)));
  QCoreApplication::sendEvent(w, &mouse);
  EXPECT_EQ(host.menus.size(), 2u);
  QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(0, 0), w->mapToGlobal(QPoint(0, 0)));
  QCoreApplication::sendEvent(w, &key);
  ASSERT_EQ(host.menus.size(), 3u);
  EXPECT_EQ(host.menus[2], 401);
}

TEST_F(RmreportTest, KeysThePagePassesOnMoveAndOpen) {
  auto key = Entry<PFN_RR_Key>(lib, "RR_Key");
  ASSERT_NE(key, nullptr);
  Make(2);
  struct key_case {
    int vk, taken, selected;
  };
  for (const key_case& c : {key_case{40, 1, 0}, key_case{40, 1, 1}, key_case{35, 1, 3}, key_case{38, 1, 2},
                            key_case{36, 1, 0}, key_case{65, 0, 0}, key_case{34, 1, 3}}) {
    EXPECT_EQ(key(panel, c.vk), c.taken) << c.vk;
    EXPECT_EQ(State().selected, c.selected) << c.vk;
  }
  EXPECT_EQ(key(panel, 13), 1);
  EXPECT_EQ(host.opened, std::vector<int>({403}));
  EXPECT_EQ(key(nullptr, 40), 0);
}

TEST_F(RmreportTest, ColumnsAndTitleFromTheHostAreChecked) {
  struct column_case {
    int claim, shown;
  };
  for (const column_case& c : {column_case{RR_PREMIUM_COLUMNS, RR_PREMIUM_COLUMNS}, column_case{RR_COLUMNS, RR_COLUMNS},
                               column_case{0, RR_COLUMNS}, column_case{1000, RR_COLUMNS}, column_case{-3, RR_COLUMNS}}) {
    host.columns = c.claim;
    host.title = std::string(400, 'T');   // longer than the room
    host.titleClaim = 100000;
    host.rows[0].premium[0] = std::nanf("");
    host.rows[0].marketShare = 500.f;
    host.rows[0].turnover = -4.f;
    host.rows[0].noAverage = 7;
    Make(2, true);
    EXPECT_EQ(State().columns, c.shown) << c.claim;
    for (int i = 0; i < State().rows; ++i) {
      rmreport_row r{};
      ASSERT_TRUE(getRow(panel, i, &r));
      EXPECT_TRUE(std::isfinite(r.premium[0]));
      EXPECT_LE(r.marketShare, 100.f);
      EXPECT_GE(r.turnover, 0.f);
      EXPECT_TRUE(r.noAverage == 0 || r.noAverage == 1);
    }
    // A sector without an average goes behind those with one, beside the empty one.
    EXPECT_EQ(IdAt(State().rows - 2), 401) << "rows " << State().rows;
    EXPECT_EQ(IdAt(State().rows - 1), 403);
    QPixmap shot = Wnd()->grab();   // draws the clamped title and the columns
    EXPECT_FALSE(shot.isNull());
    destroy(panel);
    panel = nullptr;
  }
}

}  // namespace
