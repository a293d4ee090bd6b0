// The quote grid unit over the fixture market: lists and column sets, local
// sorting from header clicks, drawing (captions, rise and fall colours, the
// change mark), statistics rows, keys, commands, the export.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "common/draw_kit.h"
#include "common/state/sort_state.h"
#include "common/view_switch.h"
#include "data/block.h"
#include "data/block_edit.h"
#include "data/stock_table.h"
#include "grid/hqgrid_unit.h"
#include "net/services/ds_tables.h"
#include "net/services/server_state.h"
#include "platform/core/file_util.h"
#include "common/state/look_settings.h"
#include "tests/support/mem_dc.h"
#include "tests/support/sample_market.h"

namespace {

constexpr COLORREF kBg = RGB(0, 0, 0), kRise = RGB(255, 60, 60), kFall = RGB(0, 230, 0);

class HqGrid : public ::testing::Test {
protected:
  kvtest::SampleMarket market;
  CHqgridUnit grid{nullptr};
  void SetUp() override {
    for (int k = 0; k < 11; ++k) g_ColorsExt[k] = RGB(200, 200, 200);
    g_ColorsExt[0] = kBg;
    g_ColorsExt[1] = RGB(120, 0, 0);
    g_ColorsExt[5] = kRise;
    g_ColorsExt[6] = kFall;
    g_ColorsExt[7] = RGB(250, 250, 250);
    g_Colors[9] = RGB(210, 210, 210);
    g_Colors[5] = RGB(0, 0, 160);   // the fill of marked cells
    g_DrawKit.RebuildSchemeObjects();
    Quote("000001", 0, 10, 11);     // +10%
    Quote("000568", 0, 120, 114);   // -5%
    Quote("600000", 1, 8, 8.4f);    // +5%
    Quote("600839", 1, 4, 0);       // not traded
    for (int& s : g_GridStatRows) s = 0;
    std::int16_t rows[] = {N("000001", 0), N("000568", 0), N("600000", 1), N("600839", 1)};
    grid.SwitchList(-1, 6, 0, 0, 0);   // fills from the table, then our own four rows
    grid.rowCount = 4;
    std::memcpy(grid.rows, rows, sizeof rows);
    grid.SetRows(rows, 4);
    grid.ProcessMsg(WM_SIZE, 0, MAKELPARAM(900, 300));
  }
  void TearDown() override { CHqgridUnit::SetOpener(nullptr); }
  std::int16_t N(const char* c, int m) { return (std::int16_t)market.Number(c, m); }
  void Quote(const char* code, int mk, float prev, float last) {
    security_record* s = g_StockTable->FindStock(code, mk);
    quote_record q{};
    q.prev_close = prev;
    q.last = last;
    q.open = prev;
    q.high = last > prev ? last : prev;
    q.low = last > 0 && last < prev ? last : prev;
    q.volume = last > 0 ? 1000 : 0;
    g_StockTable->SetQuote(mk, s->position, &q);
  }
  std::unique_ptr<kvtest::MemDC> Paint() {
    auto m = std::make_unique<kvtest::MemDC>(900, 300, RGB(9, 9, 9));
    CUnitPaintScope scope(&m->dc);
    grid.m_PaintState = 2;
    grid.m_DrawMode = 2;
    grid.ProcessMsg(WM_PAINT, 1, 0);
    return m;
  }
  // Pixels of colour c inside the cell of (row on the page, column position).
  int CountIn(const kvtest::MemDC& m, int row, int column, COLORREF c) {
    int w = 0;
    const int x = grid.GetColumnX(column, &w);
    const int top = grid.headerHeight + row * grid.rowHeight;
    int n = 0;
    for (int y = top; y < top + grid.rowHeight; ++y)
      for (int xx = x; xx < x + w; ++xx) n += m.at(xx, y) == c;
    return n;
  }
  int Position(int id) {
    for (int c = 0; c < grid.ColumnCount(); ++c)
      if (grid.ColumnIdAt(c) == id) return c;
    return -1;
  }
};

TEST_F(HqGrid, MainColumnSet) {
  EXPECT_EQ(grid.m_ColumnKind, 1);
  ASSERT_EQ(grid.ColumnCount(), 87);
  EXPECT_EQ(grid.ColumnIdAt(2), 14);
  EXPECT_EQ(grid.ColumnIdAt(86), 86);
}

TEST_F(HqGrid, RiseAndFallColoursLandInTheirCells) {
  auto pm = Paint();
  const kvtest::MemDC& m = *pm;
  const int change = Position(14);
  EXPECT_GT(CountIn(m, 0, change, kRise), 0);   // 000001 up
  EXPECT_EQ(CountIn(m, 0, change, kFall), 0);
  EXPECT_GT(CountIn(m, 1, change, kFall), 0);   // 000568 down
  EXPECT_EQ(CountIn(m, 1, change, kRise), 0);
  // The header line under the captions in the grid line colour.
  EXPECT_EQ(m.at(grid.numberColumnWidth + 3, grid.headerHeight - 1), RGB(120, 0, 0));
}

TEST_F(HqGrid, HeaderClickSortsLocallyOffline) {
  Paint();
  const int change = Position(14);
  grid.OnHeaderClick(change);
  EXPECT_EQ(grid.SortColumnId(), 14);
  EXPECT_EQ(grid.rows[0], N("000001", 0));
  EXPECT_EQ(grid.rows[1], N("600000", 1));
  EXPECT_EQ(grid.rows[2], N("600839", 1));   // untraded: a change of 0
  EXPECT_EQ(grid.rows[3], N("000568", 0));
  grid.OnHeaderClick(change);   // the same header again: ascending
  EXPECT_EQ(grid.m_SortDesc, 0);
  EXPECT_EQ(grid.rows[0], N("000568", 0));
  EXPECT_EQ(grid.rows[3], N("000001", 0));
  grid.OnHeaderClick(0);   // the code header removes the sort
  EXPECT_EQ(grid.SortColumnId(), 0);
}

TEST_F(HqGrid, ChangeMarkOnlyInAnUnsortedList) {
  Paint();
  Quote("000001", 0, 10, 11.5f);
  auto pm = Paint();
  const kvtest::MemDC& m = *pm;
  const int last = Position(6);
  EXPECT_GT(CountIn(m, 0, last, SchemeColor(5)), 0);
  EXPECT_EQ(CountIn(m, 1, last, SchemeColor(5)), 0);
  grid.OnHeaderClick(Position(14));
  Quote("000001", 0, 10, 11.6f);
  auto pa = Paint();
  const kvtest::MemDC& after = *pa;
  for (int r = 0; r < 4; ++r) EXPECT_EQ(CountIn(after, r, last, SchemeColor(5)), 0);
}

TEST_F(HqGrid, StatisticsExtremesStartFromTheFirstValue) {
  Quote("000001", 0, 10, 9);   // every traded change negative now
  Quote("600000", 1, 8, 7.6f);
  grid.ComputeStats();
  const int change = Position(14);
  const auto& st = grid.m_Stats[change];
  EXPECT_NEAR(st.max, -5.0f, 0.001f);   // not 0 and not a fixed start value
  EXPECT_NEAR(st.min, -10.0f, 0.001f);
  // 现价's average skips the untraded stock; 昨收's takes every row.
  const int last = Position(6), prev = Position(2);
  EXPECT_NEAR(grid.m_Stats[last].weighted, (9 + 114 + 7.6) / 3, 0.01);
  EXPECT_NEAR(grid.m_Stats[prev].weighted, (10 + 120 + 8 + 4) / 4.0, 0.01);
  g_GridStatRows[2] = 1;
  auto pm = Paint();
  EXPECT_GT(grid.headerHeight, grid.rowHeight);
  g_GridStatRows[2] = 0;
}

TEST_F(HqGrid, EnterOpensTheCurrentSecurity) {
  std::string opened;
  int count = 0;
  CHqgridUnit::SetOpener([&](const char* code, int, const std::int16_t*, int n, int, const grid_sort_state* st) {
    opened = code;
    count = n;
    EXPECT_EQ(st->valid, 1);
  });
  Paint();
  grid.curRow = 2;
  grid.OnKey(VK_RETURN, 0, 0);
  EXPECT_EQ(opened, "600000");
  EXPECT_EQ(count, 4);
}

TEST_F(HqGrid, CommandsAndKeys) {
  grid.ProcessMsg(WM_COMMAND, 32847, 0);   // 深证Ａ股
  EXPECT_EQ(grid.listType, 2);
  grid.OnChar(']');
  EXPECT_EQ(grid.listType, 3);
  grid.SwitchList(-1, 18, 0, 0, 0);
  grid.OnChar(']');
  EXPECT_EQ(grid.listType, 0);
  grid.OnChar('[');
  EXPECT_EQ(grid.listType, 18);
  // A server page beyond the group table is ignored.
  grid.ProcessMsg(WM_COMMAND, 12000 + 18 * 150, 0);
  EXPECT_EQ(grid.listType, 18);
  // Ranking 203: 涨幅 descending.
  grid.ProcessMsg(UM_VIEW_COMMAND, 203, 0);
  EXPECT_EQ(grid.SortColumnId(), 14);
  EXPECT_EQ(grid.m_SortDesc, 1);
}

TEST_F(HqGrid, ExportWritesHeaderAndEveryRow) {
  Paint();
  const std::string path = market.Dir().Dir() + "/out.txt";
  ASSERT_EQ(grid.ExportToFile(path.c_str(), 0), 1);
  std::string text;
  ASSERT_TRUE(ReadWholeFile(path, &text));
  int lines = 0;
  for (char c : text) lines += c == '\n';
  EXPECT_EQ(lines, 5);
  EXPECT_NE(text.find("000001"), std::string::npos);
}

}  // namespace

namespace {

// An extended market's list takes the column set its market record names:
// shares, futures, the warrants' set for the warrant market "KR", and the
// main set for a value that names none (with no extended row listed).
TEST_F(HqGrid, ExtendedMarketListsTakeTheirRecordsColumnSet) {
  const int savedEnabled = g_DsEnabled, savedCount = g_DsMarketCount;
  ds_market_record saved[4];
  std::memcpy(saved, g_DsMarkets, sizeof saved);
  const auto market = [](int at, int id, const char* shortName, int kind) {
    ds_market_record& m = g_DsMarkets[at];
    m = ds_market_record{};
    m.market_id = (std::uint8_t)id;
    std::strcpy(m.short_name, shortName);
    m.byte0 = (std::uint8_t)kind;
  };
  market(0, 31, "KH", 2);
  market(1, 38, "FH", 3);
  market(2, 44, "KR", 2);
  market(3, 27, "KZ", 9);
  g_DsMarketCount = 4;
  g_DsEnabled = 1;
  struct Case {
    int type, kind, columns, at, id;
  };
  for (const Case& c : {Case{50, 2, 28, 17, 92}, Case{51, 3, 25, 15, 107}, Case{52, 2, 23, 18, 102},
                        Case{21, 2, 23, 18, 102}, Case{53, 1, 87, 2, 14}}) {
    grid.SwitchList(-1, c.type, 0, 0, 0);
    EXPECT_EQ(grid.m_ColumnKind, c.kind) << c.type;
    EXPECT_EQ((int)grid.m_Columns.size(), c.columns) << c.type;
    if ((int)grid.m_Columns.size() > c.at) {
      EXPECT_EQ(grid.m_Columns[(std::size_t)c.at], c.id) << c.type;
    }
  }
  g_DsEnabled = savedEnabled;
  g_DsMarketCount = savedCount;
  std::memcpy(g_DsMarkets, saved, sizeof saved);
  grid.SwitchList(-1, 6, 0, 0, 0);
}

}  // namespace

namespace {

// The sector sheet deletes or moves user sectors while a grid shows one: the
// grid follows its sector to its new number (else Del and the reorder keys
// would edit another sector's file), and leaves it when it is gone.
TEST_F(HqGrid, AGridOfAUserSectorFollowsItWhenTheSectorsBeforeItGo) {
  const int savedCount = g_UserBlockCount;
  user_block_entry saved[3];
  std::memcpy(saved, g_UserBlocks, sizeof saved);
  const auto sector = [](int n, const char* name, const char* file) {
    g_UserBlocks[n] = user_block_entry{};
    std::strcpy(g_UserBlocks[n].name, name);
    std::strcpy(g_UserBlocks[n].short_name, file);
  };
  sector(0, "AAA", "A1");
  sector(1, "BBB", "B1");
  sector(2, "CCC", "C1");
  g_UserBlockCount = 3;
  grid.SwitchList(1, -1, 0, 0, 0);
  ASSERT_EQ(grid.sectorId, 1);
  ASSERT_EQ(grid.listType, -1);
  grid.ProcessMsg(UM_QUOTE_LISTS_CHANGED, 0, 0);   // nothing moved
  EXPECT_EQ(grid.sectorId, 1);
  sector(0, "BBB", "B1");   // the first sector deleted: the others move up
  sector(1, "CCC", "C1");
  g_UserBlockCount = 2;
  grid.ProcessMsg(UM_QUOTE_LISTS_CHANGED, 0, 0);
  EXPECT_EQ(grid.sectorId, 0);
  EXPECT_EQ(grid.listType, -1);
  std::strcpy(g_UserBlocks[0].name, "BBX");   // renamed: the same file, the same sector
  grid.ProcessMsg(UM_QUOTE_LISTS_CHANGED, 0, 0);
  EXPECT_EQ(grid.sectorId, 0);
  sector(0, "CCC", "C1");   // deleted itself
  g_UserBlockCount = 1;
  grid.ProcessMsg(UM_QUOTE_LISTS_CHANGED, 0, 0);
  EXPECT_EQ(grid.listType, 6);
  EXPECT_EQ(grid.sectorId, -1);
  g_UserBlockCount = savedCount;
  std::memcpy(g_UserBlocks, saved, sizeof saved);
  grid.SwitchList(-1, 6, 0, 0, 0);
}

}  // namespace

namespace {

// A name is drawn in the colour of the first coloured sector that holds it
// (here the favourites), and in the code colour in the favourites' own list.
TEST_F(HqGrid, ANameTakesTheColourOfItsColouredSector) {
  block_color_entry saved[kBlockColorSlots];
  std::memcpy(saved, g_BlockColors, sizeof saved);
  const COLORREF kFavourite = RGB(255, 0, 255);
  const std::int16_t fav[] = {N("600000", 1)};
  ASSERT_EQ(WriteBlockFile(0, fav, 1), 1);
  std::memset(g_BlockColors, 0, sizeof g_BlockColors);
  std::memcpy(g_BlockColors[1].name, GetBlockName(0).data(), GetBlockName(0).size());
  g_BlockColors[1].color = kFavourite;
  RebuildBlockCaches();
  const int name = Position(1);
  ASSERT_GE(name, 0);
  auto shot = Paint();
  EXPECT_GT(CountIn(*shot, 2, name, kFavourite), 0) << "600000's name is not in the favourites' colour";
  EXPECT_EQ(CountIn(*shot, 0, name, kFavourite), 0) << "000001 is in no coloured sector";
  std::memcpy(g_BlockColors, saved, sizeof saved);
  RebuildBlockCaches();
}

}  // namespace
