// The road of the server's sector files: with the extended markets online,
// the grid's AH对照 tab lists the A shares of the server's "含H股" sector with
// their Hong Kong shares (relation.dat, landed in hq_cache with the login's
// information archive) and the premiums against the Hong Kong quotes; the
// 板块 tab's 概念板块 menu opens a concept sector of block.dat with its members.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "controls/switch_ex.h"
#include "data/block.h"
#include "data/gbbq_table.h"
#include "data/history_options.h"
#include "data/stock_table.h"
#include "grid/hqgrid_model.h"
#include "grid/hqgrid_unit.h"
#include "grid/hqgrid_view.h"
#include "net/ds_market_tables.h"
#include "net/services/server_state.h"
#include "platform/core/gbk.h"
#include "platform/gui/dialog.h"
#include "tests/support/road_fixture.h"
#include "tools/quote-sim/quote_sim.h"
#include "tools/quote-sim/sim_sectors.h"

namespace {

using road::RoadTest;

class RoadSimSectTest : public RoadTest {
protected:
  void TuneSimulator(SimOptions&) override {
    SimOptions d;
    d.serves = 'D';
    d.seed = 1;
    ds = std::make_unique<CQuoteSim>(d);
    ASSERT_TRUE(ds->Start()) << "the extended-market simulator cannot listen";
    WriteFile("dsmarket.dat", "[OEM]\r\nHasHKMarket=1\r\n");
    WriteFile("Z0002/syscomm.ini", "[Other]\r\nUseDS=1\r\n");
    OnNextDialog([](CDialog&) {});   // the connect window connects by itself
  }
  // The user's Hong Kong dollar rate, which the premiums use.
  std::string UserIniLines() const override { return "[RATE]\r\nHONKONG_RATE=0.900\r\n"; }
  std::string ConnectOtherLines() const override {
    return "HasDS=1\r\n[DSHOST]\r\nHostNum=1\r\nPrimaryHost=0\r\nHostName01=ds\r\nIPAddress01=127.0.0.1\r\nPort01=" +
           std::to_string(ds->Port()) + "\r\n";
  }
  void TearDown() override {
    RoadTest::TearDown();
    if (ds) ds->Stop();
    ds.reset();
    g_DsOnline = 0;
    g_DsConnected = 0;
    g_HongKongRate = 0.87f;   // the setting's default, as before the start
  }
  CHqgridView* GridView() const { return dynamic_cast<CHqgridView*>(ActiveView()); }
  CHqgridUnit* Grid() const { return GridView() ? GridView()->Grid() : nullptr; }
  // The grid written to a text file as its export writes it: one line of
  // captions, then one line of cells for every row, split at tabs.
  std::vector<std::vector<std::string>> Exported() {
    const std::string path =
        (std::filesystem::temp_directory_path() / ("road_simsect_" + std::to_string(::getpid()) + ".txt")).string();
    std::vector<std::vector<std::string>> lines;
    if (!Grid() || !Grid()->ExportToFile(path.c_str(), 0)) return lines;
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    f.close();
    std::filesystem::remove(path);
    std::istringstream text(GbkToUtf8(ss.str()));
    std::string line;
    while (std::getline(text, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      std::vector<std::string> cells;
      std::size_t at = 0;
      for (;;) {
        const std::size_t tab = line.find('\t', at);
        cells.push_back(line.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
        if (tab == std::string::npos) break;
        at = tab + 1;
      }
      lines.push_back(cells);
    }
    return lines;
  }
  static std::string Trim(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    while (!s.empty() && s.front() == ' ') s.erase(0, 1);
    return s;
  }

  std::unique_ptr<CQuoteSim> ds;
};

TEST_F(RoadSimSectTest, TheAhTabListsThePairsWithTheirHongKongSharesAndPremiums) {
  ASSERT_TRUE(WaitFor([] { return g_DsOnline.load() == 1; })) << "the extended markets did not come online";
  ASSERT_TRUE(WaitFor([&] { return ActiveKind() == "Grid" && !ActiveList().empty(); }));
  // The server's files landed in the cache.
  EXPECT_FALSE(ReadFile("Z0002/hq_cache/block.dat").empty());
  EXPECT_FALSE(ReadFile("Z0002/hq_cache/relation.dat").empty());
  ASSERT_FLOAT_EQ(0.9f, g_HongKongRate);
  ASSERT_GE(GridTabIndex("AH对照"), 0) << "the grid has no AH对照 tab";
  ClickGridTab("AH对照");
  std::vector<std::string> pairs;
  for (const SimAhPair& p : SimAhPairs()) pairs.push_back(p.aCode);
  ASSERT_TRUE(WaitFor([&] { return Grid() && Grid()->m_AhMode == 1 && ActiveList() == pairs; }))
      << "the AH对照 tab shows " << ActiveList().size() << " rows (" << g_SystemBlockCount << " system sectors)";
  // The Hong Kong quotes have come (the grid asks for them with the rows').
  auto hQuoted = [&] {
    for (const SimAhPair& p : SimAhPairs()) {
      security_record* h = FindLinkedHShare(g_StockTable->FindStock(p.aCode, 1));
      quote_record q{};
      if (!h || !g_StockTable->GetDsQuote(h, &q) || q.last <= 0.0001f) return false;
    }
    return true;
  };
  ASSERT_TRUE(WaitFor(hQuoted)) << "the H shares got no quotes; 601398's H share "
                                << (FindLinkedHShare(g_StockTable->FindStock("601398", 1)) ? "found" : "not found")
                                << ", " << g_StockTable->GetRelatedStocks(g_StockTable->FindStock("601398", 1),
                                                                          std::vector<relation_record>(100).data(), 100)
                                << " related";
  ASSERT_TRUE(Idle());
  const auto lines = Exported();
  ASSERT_GE(lines.size(), 1 + pairs.size()) << "the export wrote " << lines.size() << " lines";
  const std::vector<std::string>& head = lines[0];
  auto column = [&](const char* caption) {
    for (std::size_t i = 0; i < head.size(); ++i)
      if (Trim(head[i]) == caption) return (int)i;
    return -1;
  };
  const int code = column("代码"), price = column("现价"), hCode = column("H股代码"), hName = column("H股名称"),
            hPrice = column("H现价"), premium = column("溢价(汇)"), rate = column("溢价率%");
  for (int c : {code, price, hCode, hName, hPrice, premium, rate}) ASSERT_GE(c, 0) << "a column is missing";
  for (std::size_t k = 0; k < pairs.size(); ++k) {
    const SimAhPair& p = SimAhPairs()[k];
    SCOPED_TRACE(p.aCode);
    const std::vector<std::string>& row = lines[1 + k];
    ASSERT_GT(row.size(), (std::size_t)rate);
    EXPECT_EQ(p.aCode, Trim(row[(std::size_t)code]));
    EXPECT_EQ(p.hCode, Trim(row[(std::size_t)hCode]));
    EXPECT_EQ(p.aName, Trim(row[(std::size_t)hName]));
    // The H price is the Hong Kong board's quote; the premiums follow from
    // it and the A share's price at the rate.
    security_record* h = g_StockTable->FindDsStock(kSimKhMarket, p.hCode);
    ASSERT_NE(nullptr, h);
    quote_record hq{}, aq{};
    ASSERT_TRUE(g_StockTable->GetDsQuote(h, &hq));
    g_StockTable->GetQuote(g_StockTable->FindStock(p.aCode, 1), &aq);
    const double shown = std::atof(row[(std::size_t)hPrice].c_str());
    EXPECT_NEAR(hq.last, shown, 0.0015) << row[(std::size_t)hPrice];
    const double a = std::atof(row[(std::size_t)price].c_str());
    EXPECT_NEAR(aq.last > 0.0001f ? aq.last : aq.prev_close, a, 0.006);
    const double g = shown * 0.9;   // the user's rate
    EXPECT_NEAR(a - g, std::atof(row[(std::size_t)premium].c_str()), 0.01) << row[(std::size_t)premium];
    EXPECT_NEAR((a - g) * 100 / g, std::atof(row[(std::size_t)rate].c_str()), 0.05) << row[(std::size_t)rate];
  }
}

TEST_F(RoadSimSectTest, TheConceptMenuOfTheSectorTabOpensAConceptSector) {
  ASSERT_TRUE(WaitFor([&] { return ActiveKind() == "Grid" && !ActiveList().empty(); }));
  ASSERT_GE(GridTabIndex("板块"), 0) << "the grid has no 板块 tab";
  std::vector<std::string> want;
  for (const SimSector& s : SimSystemSectors(sim->Market()))
    if (s.name == "大金融")
      for (const SimSecurity* m : s.members) want.push_back(m->code);
  ASSERT_FALSE(want.empty());
  Menus().ChoosePath("概念板块/大金融");
  ClickGridTab("板块");
  ASSERT_TRUE(WaitFor([&] { return ActiveList() == want; }))
      << "the grid shows " << ActiveList().size() << " rows, first " << (ActiveList().empty() ? "" : ActiveList().front());
  EXPECT_TRUE(LastMenuEnabled("概念板块/大金融"));
  // The menu lists every concept sector of the server's file.
  int concepts = 0;
  for (const menu_item_info& item : LastMenu()) concepts += item.id >= 33779 && item.id <= 33878;
  EXPECT_EQ(13, concepts);
}

}  // namespace
