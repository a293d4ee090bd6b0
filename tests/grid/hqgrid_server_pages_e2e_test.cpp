// Server pages against the simulator over loopback: the information archive
// that the after-login update fetches carries the group configuration and
// the page files; unpacked into hq_cache they give the grid a page of the
// simulator's securities with its configured cells, whose quotes the grid
// then asks for, and a text page.
#include <gtest/gtest.h>

#include <algorithm>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/globals.h"
#include "common/zip_reader.h"
#include "data/stock_table.h"
#include "grid/hqgrid_unit.h"
#include "libs/brenlo/md5.h"
#include "net/answer_reader.h"
#include "net/group_config.h"
#include "net/hq_protocol.h"
#include "net/services/server_state.h"
#include "platform/core/file_util.h"
#include "platform/core/gbk.h"
#include "common/state/shell_state.h"
#include "tests/net/sim_login_fixture.h"
#include "tools/quote-sim/quote_sim.h"

namespace {

class ServerPagesE2e : public SimLoginTest {
protected:
  ServerPagesE2e() {
    m_options.seed = 9;
    m_options.dayQuotes = true;   // the day's quotes at a standing clock
    m_options.clockMinute = 15 * 60 + 30;
  }
  void TearDown() override {
    ClearGroupConfig();
    SimLoginTest::TearDown();
  }
  // The size and digest of a server file.
  bool Info(const char* name, int* size, std::string* md5) {
    return Ask(105, [&] { return m_proto.ReqFileInfo(name); }, [&] {
      char check = 0;
      char text[33] = {};
      *size = m_proto.GetAnswerFlagText(&check, text);
      *md5 = std::string(text, strnlen(text, 32));
    });
  }
  // A server file whole, chunk by chunk.
  bool Fetch(const char* name, int size, std::string* out) {
    out->clear();
    while ((int)out->size() < size) {
      std::string part;
      if (!Ask(106, [&] { return m_proto.ReqFileChunk(name, (int)out->size()); }, [&] {
            const CAnswerReader a = CAnswerReader::Quote();
            const int n = std::max(0, std::min(a.I32(0), a.Length() - 4));
            part.assign(reinterpret_cast<const char*>(a.Data()) + 4, (std::size_t)n);
          }))
        return false;
      if (part.empty()) return false;
      *out += part;
    }
    return true;
  }

};

TEST_F(ServerPagesE2e, ArchivedPagesOpenInTheGrid) {
  int size = 0;
  std::string md5;
  ASSERT_TRUE(Info("zhb.zip", &size, &md5));
  ASSERT_GT(size, 100);
  std::string zip;
  ASSERT_TRUE(Fetch("zhb.zip", size, &zip));
  EXPECT_EQ(MD5_Buffer(zip.data(), zip.size()), md5);
  // The archive keeps its digest while the quotes stand.
  m_sim->Market().Step();
  int again = 0;
  std::string md5Again;
  ASSERT_TRUE(Info("zhb.zip", &again, &md5Again));
  EXPECT_EQ(again, size);
  EXPECT_EQ(md5Again, md5);

  const std::string cache = g_PrivatePath + "hq_cache\\";
  ASSERT_TRUE(WriteFileAtomic(cache + "zhb.zip", zip));
  ASSERT_EQ(1, ExtractZip((cache + "zhb.zip").c_str(), cache.c_str(), nullptr, nullptr));
  ReadGroupConfig(cache + "tend_std.cfg", 1);
  ASSERT_EQ(g_Groups.size(), 5u);   // 涨幅排行, 市场评论, 专题 with 资金流向 and 机构评级
  EXPECT_EQ(g_Groups[0].name, "涨幅排行");
  EXPECT_EQ(g_Groups[0].itemNames.size(), 3u);
  EXPECT_EQ(g_Groups[1].type, 1);
  EXPECT_EQ(g_Groups[2].children, (std::vector<std::int32_t>{3, 4}));

  CHqgridUnit grid(nullptr);
  grid.m_HostActive = 0;
  grid.ProcessMsg(WM_SIZE, 0, MAKELPARAM(900, 30 * 22 + 60));
  grid.ProcessMsg(WM_COMMAND, 7101, 0);
  ASSERT_EQ(grid.listType, 100);
  ASSERT_EQ(grid.m_PageLoaded, 1);
  ASSERT_EQ(grid.rowCount, 20);
  // The rows are the simulator's Shanghai stocks with the largest change,
  // in the file's order.
  std::vector<const SimSecurity*> ranked;
  for (const SimSecurity& s : m_sim->Market().List(1))
    if (!s.isIndex) ranked.push_back(&s);
  std::stable_sort(ranked.begin(), ranked.end(), [](const SimSecurity* a, const SimSecurity* b) {
    return a->last / a->prevClose > b->last / b->prevClose;
  });
  std::vector<std::string> expected;
  for (const SimSecurity* s : ranked)
    if (expected.size() < 20) expected.push_back(s->code);
  for (int i = 0; i < 20; ++i) {
    const security_record* s = g_StockTable->GetStockByIndex(grid.rows[i]);
    ASSERT_NE(s, nullptr) << i;
    EXPECT_EQ(std::string(s->code, 6), expected[(std::size_t)i]) << i;
  }
  ASSERT_EQ(grid.m_PageDefs.size(), 16u);   // five of the file, the grid's live columns
  EXPECT_EQ(grid.m_PageDefs[6].builtin, 1);
  EXPECT_EQ(GbkToUtf8(grid.m_PageDefs[6].caption), "涨速%");
  EXPECT_EQ(GbkToUtf8(grid.m_PageDefs[3].caption), "涨幅%");
  char cell[32];
  grid.GetPageCellText(cell, sizeof cell, 0, 0);
  EXPECT_EQ(std::string(cell), "1" + expected[0]);   // market digit + code
  // The visible rows' quotes come from the server.
  int quotes = 0;
  ASSERT_TRUE(Ask(10, [&] {
    const int before = grid.m_RequestsSent;
    grid.RequestPage(0);
    return grid.m_RequestsSent > before ? 1 : 0;
  }, [&] { quotes = grid.m_LastRequestCount; grid.OnHqAnswer(g_ReqId, 0); }));
  EXPECT_EQ(grid.m_LastRequestKind, 2);
  EXPECT_EQ(quotes, 20);

  // The second sub-page holds Shenzhen stocks; the parent's page without a
  // code column numbers its rows -(k + 1).
  grid.ProcessMsg(WM_COMMAND, 7201 + 1, 0);
  ASSERT_EQ(grid.rowCount, 20);
  EXPECT_EQ(g_StockTable->GetStockByIndex(grid.rows[0])->market, 0);
  grid.ProcessMsg(WM_COMMAND, 7101 + 4, 0);
  ASSERT_EQ(grid.rowCount, 12);
  EXPECT_EQ(grid.rows[0], -1);
  EXPECT_EQ(grid.rows[11], -12);

  // The text page.
  grid.ProcessMsg(WM_COMMAND, 7101 + 1, 0);
  std::string text;
  ASSERT_EQ(1, grid.LoadTextPage(grid.PageFileName(2, ".tat"), 0, &text));
  EXPECT_NE(GbkToUtf8(text).find("两市今日震荡整理"), std::string::npos);
  EXPECT_EQ(GbkToUtf8(text).find("昨日两市"), std::string::npos);
}

}  // namespace
