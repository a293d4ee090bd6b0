// The road to the market radar: a blank custom layout from the main menu,
// its unit retyped to 市场雷达 with the page's editing menu; with the
// simulator's clock running through the morning session, the frame's alert
// timer brings the watch list's quotes round after round, the alert engine
// raises radar events from them (a scripted move of one watched share among
// them) and the radar panel lists the rows as the day goes on. The alert
// timer's chunk used to be refused by the connection whenever the index
// quotes of the same period were in flight, which they always were.
#include <gtest/gtest.h>

#include <string>

#include "data/stock_table.h"
#include "formula/radar_unit.h"
#include "formula/services/formula_hooks.h"
#include "formula/warn_engine.h"
#include "common/state/look_settings.h"
#include "pages/com_view2.h"
#include "platform/core/win_types.h"
#include "platform/gui/dialog.h"
#include "shell/main_frame.h"
#include "tests/support/road_fixture.h"

namespace {

using road::RoadTest;

class RoadRadarTest : public RoadTest {
protected:
  void TuneSimulator(SimOptions& o) override {
    o.clockMinute = 10 * 60;   // the morning session, whatever the hour of the run
    o.clockRuns = true;        // and the day goes on from there
    // One Shanghai share jumps 6 % after its first watch-list answer.
    SimMove move;
    move.market = 1;
    move.code = "600004";
    move.percent = 6;
    move.after = 1;
    o.moves.push_back(move);
  }
  CComView2* Page() const { return dynamic_cast<CComView2*>(ActiveView()); }
  CRadarUnit* Radar() const {
    CComView2* p = Page();
    if (!p) return nullptr;
    for (int i = 0; i < p->table.unitCount; ++i)
      if (p->table.unitTypes[i] == RADAR_UNIT && p->table.units[i]) return dynamic_cast<CRadarUnit*>(p->table.units[i]);
    return nullptr;
  }
  float LastOf(const char* code) const {
    quote_record q{};
    const security_record* s = g_StockTable ? g_StockTable->FindStock(code, 1) : nullptr;
    if (s) g_StockTable->GetQuote(s, &q);
    return q.last;
  }
  void EditMenu(int slot, const std::string& path) {
    Menus().ChoosePath(path);
    Click([this] { return static_cast<QWidget*>(Page()); },
          [this, slot] {
            const RECT r = Page() ? Page()->table.unitRects[slot] : RECT{};
            return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
          },
          Qt::RightButton);
  }
};

TEST_F(RoadRadarTest, TheRadarFillsFromTheSimulatedDay) {
  PickFromMenu("功能", "定制版面/新建空白版面");
  ASSERT_TRUE(WaitFor([&] { return Page() && Page()->table.unitCount == 1 && Page()->editing == 1; }))
      << "the new layout did not open; kind " << ActiveKind();
  EditMenu(0, "设置单元类型/市场雷达");
  ASSERT_TRUE(WaitFor([&] { return Radar() != nullptr; })) << "the unit did not become a radar";
  EXPECT_EQ(1, g_RadarUnitCount);
  EXPECT_EQ(0, g_RadarOn);   // the radar itself is off: the panel alone keeps the engine running
  // Round after round the watch list's quotes reach the quote table.
  const int moved = StockNo("600004", 1);
  ASSERT_GE(moved, 0);
  ASSERT_TRUE(WaitFor([&] { return sim->Market().ServedCount(1, "600004") >= 3; }, 90000))
      << "watch-list answers with the moved share: " << sim->Market().ServedCount(1, "600004") << "; round "
      << Frame()->m_alertRound << " position " << Frame()->m_alertPos;
  EXPECT_GE(Frame()->m_alertRound, 2);
  // The engine raised the band break of the scripted move, and the panel
  // (told by the engine) lists the log with the newest event at the bottom.
  auto bandBreak = [&] {
    for (int i = 0; i < g_RadarEventCount; ++i)
      if (g_RadarEventLog[i].stock == moved && g_RadarEventLog[i].kind == 3) return i;
    return -1;
  };
  ASSERT_TRUE(WaitFor([&] { return bandBreak() >= 0 && Radar() && Radar()->count == g_RadarEventCount; }, 30000))
      << "radar events " << g_RadarEventCount << ", listed " << (Radar() ? Radar()->count : -1);
  const warn_event e = g_RadarEventLog[bandBreak()];
  EXPECT_NEAR(e.price, LastOf("600004"), 0.011);
  CRadarUnit* radar = Radar();
  EXPECT_EQ(radar->lastShown, radar->count - 1);
  EXPECT_GT(radar->rowsPerPage, 0);
  // The rows are on the screen: the band break's row in the rise colour.
  const RECT r = Page()->table.unitRects[0];
  const QRect rows(r.left + 2, r.top + CRadarUnit::kListTop, RectWidth(r) - 4, RectHeight(r) - CRadarUnit::kListTop);
  ASSERT_TRUE(WaitFor([&] { return CountColour(Screen(ActiveWidget()), SchemeColor(3), rows) > 5; }))
      << "no row in the rise colour";
  // A click on the band break's row keeps its security; Space opens it.
  const int row = bandBreak() - radar->firstShown;
  ASSERT_GE(row, 0);
  Click(Page(), QPoint(r.left + 30, r.top + CRadarUnit::kListTop + 2 + row * CRadarUnit::kRowStep));
  ASSERT_TRUE(WaitFor([&] { return Radar() && Radar()->GetCurrentStock() >= 0; }));
  EXPECT_EQ("600004", CodeOf(Radar()->GetCurrentStock()));
  // The radar icon at the top right opens the radar settings sheet.
  std::string sheet;
  OnNextDialog([&](CDialog& d) {
    sheet = d.windowTitle().toStdString();
    d.EndDialog(IDCANCEL);
  });
  Click(Page(), QPoint(r.left + Radar()->iconX + 6, r.top + 10));
  ASSERT_TRUE(WaitFor([&] { return !sheet.empty(); })) << "the icon opened no sheet";
  EXPECT_EQ("市场雷达设置", sheet);
  // A double click on a row opens its security.
  const std::string before = ActiveCode();
  DoubleClick(Page(), QPoint(r.left + 30, r.top + CRadarUnit::kListTop + 2 + row * CRadarUnit::kRowStep));
  ASSERT_TRUE(WaitFor([&] { return ActiveCode() == "600004"; }))
      << "the double click opened " << ActiveCode() << " (kind " << ActiveKind() << "), before " << before;
}

}  // namespace
