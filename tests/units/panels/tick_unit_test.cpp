// The trade detail list on a fixture market with a silent server: the rows
// where a page lands and their colours, paging back one request at a time and
// the merge of an older page, a pushed trade (also one whose cumulative volume
// went back), the small and big layouts and the text export.
#include "units/panels/tick_unit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/draw_kit.h"
#include "common/globals.h"
#include "data/stock_table.h"
#include "net/services/server_state.h"
#include "net/wire/hq_frame.h"
#include "pages/page_services.h"
#include "platform/core/gbk.h"
#include "platform/core/msgbox.h"
#include "common/state/look_settings.h"
#include "common/state/shell_state.h"
#include "tests/net/net_fixture.h"
#include "tests/support/mem_dc.h"
#include "tests/support/sample_market.h"
#include "units/panels/panel_settings.h"

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0), kGreen = RGB(0, 255, 0), kBg = RGB(0, 0, 0);

// One trade as the tests write it, before packing. A side of 0 is exported as B and 1 as S.
struct tick_in {
  int minute;
  int cents;   // price in hundredths
  int volume;
  int count;
  int side;
};

// Today's ticks answer: count, then time, packed price step, volume, count, side.
std::vector<unsigned char> TicksAnswer(const std::vector<tick_in>& ticks) {
  // The count goes out low byte first: 10 trades give 0x0A 0x00.
  std::vector<unsigned char> b = {(unsigned char)(ticks.size() & 0xFF), (unsigned char)(ticks.size() >> 8)};
  // Prices travel as steps from the trade before, starting from 0. Trades() gives the steps 810,
  // -20, 20, -20 and so on, so the order of the records matters and one cannot be left out without
  // shifting the prices after it.
  int price = 0;
  for (const tick_in& t : ticks) {
    b.push_back((unsigned char)(t.minute & 0xFF));
    b.push_back((unsigned char)(t.minute >> 8));
    Packed(b, t.cents - price);
    price = t.cents;
    Packed(b, t.volume);
    Packed(b, t.count);
    b.push_back((unsigned char)t.side);
    b.push_back(0);
  }
  return b;
}

// n ticks a minute apart from `from`, alternately above and below 8.00.
std::vector<tick_in> Trades(int from, int n, int volume = 100) {
  std::vector<tick_in> v;
  // Trades(600, 3) gives 10:00 at 8.10 with volume 100 and side 0, 10:01 at 7.90 with 101 and side
  // 1, and 10:02 at 8.10 with 102 and side 0. The rising volume tells the records apart in the
  // export.
  for (int i = 0; i < n; ++i) v.push_back({from + i, i % 2 ? 790 : 810, volume + i, 3, i % 2});
  return v;
}

class TickUnitTest : public PeerConnectionTest {
protected:
  void SetUp() override {
    PeerConnectionTest::SetUp();
    // A different colour for each scheme index, so that a pixel drawn with the wrong index does
    // not pass for the right one; the indexes the tests look for get stronger colours below.
    for (int i = 0; i < 21; ++i) g_Colors[i] = RGB(10 + i, 10, 10);
    g_Colors[0] = kBg;
    g_Colors[3] = kRed;
    g_Colors[5] = RGB(255, 255, 255);
    g_Colors[6] = kGreen;
    g_Colors[9] = RGB(192, 192, 192);
    m_saved = {g_Online, g_ListDate, g_ServerOption80, g_TickShowBS};
    g_Online = 1;
    g_ListDate = 20260105;
    g_TickShowBS = 1;
    m_savedProto = g_HqProtocol;
    g_HqProtocol = &m_proto;
    // Message boxes are recorded instead of shown, and IDCANCEL declines the question whether to
    // open the export. onBox runs before the box returns, so a test can look at the state of
    // things while the unit is still asking.
    SetMessageBoxBackend([this](const std::string& text, const std::string&, UINT) {
      boxes.push_back(text);
      if (onBox) onBox(text);
      return IDCANCEL;
    });
  }
  void TearDown() override {
    SetMessageBoxBackend(nullptr);
    g_HqProtocol = m_savedProto;
    g_Online = m_saved[0];
    g_ListDate = m_saved[1];
    g_ServerOption80 = m_saved[2];
    g_TickShowBS = m_saved[3];
    PeerConnectionTest::TearDown();
  }
  // A list of 600000 (previous close 8.00) loaded with the answer.
  std::unique_ptr<CTickUnit> List(const std::vector<tick_in>& ticks, int style = TICK_SMALL, int w = 240,
                                  int h = 20 * 18 + 1) {
    const int n = market_.Number("600000", 1);
    security_record* s = market_.Table()->GetStockByIndex(n);
    // The volume of 1000 and the 50 trades are the base a later push is measured against.
    quote_record q{};
    q.prev_close = 8.f;
    q.last = 8.1f;
    q.volume = 1000;
    q.trade_count = 50;
    market_.Table()->SetQuote(1, s->position, &q);
    unit_create_info info;
    info.unitType = TICK_UNIT;
    info.style = style;
    auto u = std::make_unique<CTickUnit>(&info);
    u->ProcessMsg(WM_SIZE, 0, MAKELPARAM(w, h));
    u->ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)n, 0);
    u->ProcessMsg(UM_UNIT_REQUEST, 0, 0);
    EXPECT_EQ(1, u->requestsSent);
    // The peer stays silent; the answer is laid in place by hand and announced with UM_HQ_ANSWER.
    // Its first parameter is 0 for the newest page and 1 for an older one.
    SetAnswer(TicksAnswer(ticks));
    u->ProcessMsg(UM_HQ_ANSWER, 0, 0);
    return u;
  }
  static void Draw(CTickUnit& u, kvtest::MemDC& mem) {
    CUnitPaintScope scope(&mem.dc);
    u.ProcessMsg(WM_PAINT, 0, 0);
  }
  static int CountIn(const kvtest::MemDC& mem, int x0, int x1, int y0, int y1, COLORREF c) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += mem.at(x, y) == c;
    return n;
  }

  kvtest::SampleMarket market_{0, false};
  CHqProtocol m_proto;
  CHqProtocol* m_savedProto = nullptr;
  std::array<int, 4> m_saved{};
  std::vector<std::string> boxes;
  std::function<void(const std::string&)> onBox;
};

TEST_F(TickUnitTest, TheNewestPageFillsTheRowsWithPricesInTheirColours) {
  auto u = List(Trades(570, 40));
  ASSERT_EQ(40, u->totalCount);
  kvtest::MemDC mem(240, 361, RGB(1, 1, 1));
  Draw(*u, mem);
  // 361 pixels hold (361 - 1) / 18 = 20 rows, and the newest 20 of 40 records are 20 to 39.
  EXPECT_EQ(20, u->pageSize);
  ASSERT_EQ(20u, u->drawnRows.size());
  EXPECT_EQ(20, u->drawnRows.front().index);
  EXPECT_EQ(39, u->drawnRows.back().index);
  const int W = 240, px = 2 * W / 9 + 4 - 14, pw = 3 * W / 9;   // the count column moves the price left
  for (int r = 0; r < 20; ++r) {
    const int y = 1 + r * 18;
    EXPECT_EQ(y, u->drawnRows[(size_t)r].y);
    // Record 20 + r: even records at 8.10 (red, above the close), odd at 7.90 (green).
    const bool up = (20 + r) % 2 == 0;
    EXPECT_GT(CountIn(mem, px, px + pw, y, y + 18, up ? kRed : kGreen), 0) << r;
    EXPECT_EQ(0, CountIn(mem, px, px + pw, y, y + 18, up ? kGreen : kRed)) << r;
    EXPECT_GT(CountIn(mem, 3, 40, y, y + 18, RGB(192, 192, 192)), 0) << r;   // the time
  }
}

TEST_F(TickUnitTest, PageUpAsksOnceForAnOlderPageAndShowsThePageAbove) {
  auto u = List(Trades(600, 30));
  kvtest::MemDC mem(240, 10 * 18 + 1, kBg);
  u->ProcessMsg(WM_SIZE, 0, MAKELPARAM(240, 10 * 18 + 1));
  Draw(*u, mem);
  ASSERT_EQ(10, u->pageSize);
  EXPECT_EQ(20, u->firstShown);
  // The narrow list pages with the Up and Down keys: 30 trades in 10 rows go from 20..29 to 10..19
  // and then to 0..9.
  u->ProcessMsg(WM_KEYDOWN, VK_UP, 0);
  Draw(*u, mem);
  EXPECT_EQ(10, u->firstShown);
  EXPECT_EQ(19, u->lastShown);
  u->ProcessMsg(WM_KEYDOWN, VK_UP, 0);
  Draw(*u, mem);
  ASSERT_EQ(0, u->firstShown);
  EXPECT_EQ(1, u->requestsSent);
  u->ProcessMsg(WM_KEYDOWN, VK_UP, 0);   // at the top: one older page is asked for
  EXPECT_EQ(2, u->requestsSent);
  EXPECT_EQ(1, u->pending);
  u->ProcessMsg(WM_KEYDOWN, VK_UP, 0);   // while it is pending nothing more
  EXPECT_EQ(2, u->requestsSent);
  SetAnswer(TicksAnswer(Trades(570, 25)));
  u->ProcessMsg(UM_HQ_ANSWER, 1, 0);
  Draw(*u, mem);
  // The 25 older trades go in front of the 30 loaded ones, so the record that was 0 is now 25 and
  // the page above it is 15 to 24.
  EXPECT_EQ(55, u->totalCount);
  EXPECT_EQ(0, u->pending);
  // The records B - 10 .. B - 1 of the merged list.
  EXPECT_EQ(15, u->firstShown);
  EXPECT_EQ(24, u->lastShown);
  EXPECT_EQ(570 + 15, +u->buffer[15].time);
  // Page Down goes back towards the newest; Page Up/Down keys do nothing in the narrow list.
  u->ProcessMsg(WM_KEYDOWN, VK_NEXT, 0);
  EXPECT_EQ(24, u->lastShown);
  u->ProcessMsg(WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(34, u->lastShown);
  // An empty older page marks the list exhausted: no more requests.
  u->ProcessMsg(WM_KEYDOWN, VK_UP, 0);
  u->ProcessMsg(WM_KEYDOWN, VK_UP, 0);
  Draw(*u, mem);
  u->ProcessMsg(WM_KEYDOWN, VK_UP, 0);
  // The count is taken before the empty answer, so neither that answer nor the next key may send a
  // request.
  const int sent = u->requestsSent;
  SetAnswer(TicksAnswer({}));
  u->ProcessMsg(UM_HQ_ANSWER, 1, 0);
  EXPECT_EQ(1, u->exhausted);
  u->ProcessMsg(WM_KEYDOWN, VK_UP, 0);
  EXPECT_EQ(sent, u->requestsSent);
}

TEST_F(TickUnitTest, APushAppendsTheTradeAndAVolumeThatWentBackAddsZero) {
  g_ServerOption80 = 1;
  auto u = List(Trades(600, 5));
  kvtest::MemDC mem(240, 361, kBg);
  Draw(*u, mem);
  const int n = market_.Number("600000", 1);
  security_record* s = market_.Table()->GetStockByIndex(n);
  struct push_case {
    float last;
    unsigned volume, trades;
    int volumeAdded, countAdded;
  };
  // The first push adds 1500 - 1000 = 500 volume and 60 - 50 = 10 trades. The second falls from
  // 1500 to 1200 and adds 0, not -300, though its 2 trades count. The third adds 100 because it is
  // measured from 1200, the last value pushed, not from the highest one.
  const push_case cases[] = {{8.2f, 1500, 60, 500, 10}, {8.3f, 1200, 62, 0, 2}, {8.4f, 1300, 63, 100, 1}};
  int total = 5;
  for (const push_case& c : cases) {
    quote_record q{};
    market_.Table()->GetQuote(s, &q);
    q.last = c.last;
    q.volume = c.volume;
    q.trade_count = c.trades;
    market_.Table()->SetQuote(1, s->position, &q);
    u->ProcessMsg(UM_STOCK_PUSHED, (WPARAM)n, 0);
    ASSERT_EQ(++total, u->totalCount) << c.last;
    const tick_record t = u->buffer.back();
    EXPECT_EQ(c.volumeAdded, +t.volume) << c.last;
    EXPECT_EQ(c.countAdded, +t.third) << c.last;
    EXPECT_EQ((int)(c.last * 1000 + 0.5f), +t.price);
    EXPECT_EQ(total - 1, u->lastShown);   // the list follows the newest trade
  }
  u->ProcessMsg(UM_STOCK_PUSHED, (WPARAM)(n + 1), 0);   // another security's push
  EXPECT_EQ(total, u->totalCount);
}

TEST_F(TickUnitTest, TheBigLayoutFillsColumnGroupsUnderTheTitle) {
  g_FixedWidth = 200;
  auto u = List(Trades(570, 120), TICK_BIG, 640, 52 + 10 * 18);
  kvtest::MemDC mem(640, 52 + 10 * 18, kBg);
  Draw(*u, mem);
  // 640 / 209 = 3 groups of 639 / 3 = 213 pixels, each with 10 rows under the 52 pixels of title:
  // 30 records, starting from 120 - 30 = 90. For k = 13 that means group 1, row 3, at x 213 and y
  // 52 + 54 = 106.
  const int N = 640 / (200 + 9), gw = 639 / N;
  ASSERT_EQ(3, N);
  EXPECT_EQ(30, u->pageSize);
  ASSERT_EQ(30u, u->drawnRows.size());
  EXPECT_EQ(90, u->drawnRows[0].index);
  for (int k = 0; k < 30; ++k) {
    EXPECT_EQ(k / 10 * gw, u->drawnRows[(size_t)k].x) << k;
    EXPECT_EQ(52 + k % 10 * 18, u->drawnRows[(size_t)k].y) << k;
  }
  EXPECT_GT(CountIn(mem, 18, 200, 3, 24, g_Colors[7]), 0);   // the title
  // Page Up in the full page moves a whole page of groups back.
  u->ProcessMsg(WM_KEYDOWN, VK_PRIOR, 0);
  Draw(*u, mem);
  EXPECT_EQ(60, u->drawnRows[0].index);
}

class TickExportTest : public TickUnitTest {
protected:
  std::string Path(const char* name) { return (m_dir / name).string(); }
  void SetUp() override {
    TickUnitTest::SetUp();
    // The process id keeps test programs that run at the same time out of each other's directory,
    // which TearDown deletes with its contents.
    m_dir = std::filesystem::temp_directory_path() / ("tick_export_" + std::to_string(::getpid()));
    std::filesystem::create_directories(m_dir);
  }
  void TearDown() override {
    std::filesystem::remove_all(m_dir);
    TickUnitTest::TearDown();
  }
  // Binary mode keeps the bytes and the line ends as written. A path that cannot be opened gives
  // an empty string.
  static std::string Read(const std::string& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }
  std::filesystem::path m_dir;
};

TEST_F(TickExportTest, AListHoldingNineOClockIsWrittenAtOnceAndOnlyThenTheQuestionComes) {
  auto u = List(Trades(540, 10));
  const std::string path = Path("ticks.txt");
  std::string atQuestion;
  // Reading inside the callback shows what was on disk when the question was asked; an export
  // written or flushed later would give an empty or short text.
  onBox = [&](const std::string&) { atQuestion = Read(path); };
  ASSERT_EQ(1, u->ExportToFile(path.c_str(), 0, 540));
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ("导出成功,是否打开此文件?", boxes[0]);
  const std::string text = GbkToUtf8(atQuestion);
  EXPECT_NE(std::string::npos, text.find("20260105 浦发银行 (600000)\r\n"));
  EXPECT_NE(std::string::npos, text.find("时间\t"));
  EXPECT_NE(std::string::npos, text.find("09:00\t   8.100\t     100\t3\tB\t\r\n"));
  EXPECT_NE(std::string::npos, text.find("09:09\t   7.900\t     109\t3\tS\t\r\n"));
  EXPECT_EQ(0, u->exportPending);
}

TEST_F(TickExportTest, AListStartingAtTwoPagesBackBeforeTheFileIsWritten) {
  auto u = List(Trades(840, 10));
  const std::string path = Path("later.txt");
  // The oldest loaded trade is at 14:00, later than the start of 540 (09:00), so the call returns
  // 1 with nothing written and asks for an older page instead. The export carries on from the
  // answers.
  ASSERT_EQ(1, u->ExportToFile(path.c_str(), 0, 540));
  EXPECT_TRUE(boxes.empty());
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(1, u->pending);
  EXPECT_EQ(2, u->requestsSent);
  SetAnswer(TicksAnswer(Trades(700, 20)));   // still after 09:00: one more page
  u->ProcessMsg(UM_HQ_ANSWER, 1, 0);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(3, u->requestsSent);
  SetAnswer(TicksAnswer(Trades(530, 20)));
  u->ProcessMsg(UM_HQ_ANSWER, 1, 0);
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ("导出成功,是否打开此文件?", boxes[0]);
  const std::string text = Read(path);
  // Three lines besides the trades, and 10 + 20 + 20 trades; those of 08:50 to 08:59 are written
  // too. Counting in the raw bytes works because a line feed is not a possible second byte of a
  // GBK character.
  EXPECT_EQ(3 + 50, std::count(text.begin(), text.end(), '\n'));
}

TEST_F(TickExportTest, AnOverLongPathIsRefused) {
  auto u = List(Trades(540, 3));
  const std::string path = Path(std::string(300, 'x').c_str());
  EXPECT_EQ(0, u->ExportToFile(path.c_str(), 0, 540));
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ(0u, boxes[0].find("文件创建错误!\n"));
  EXPECT_EQ(0, u->exportPending);
}

TEST_F(TickExportTest, AFileThatCannotBeCreatedIsReportedNotAsSuccess) {
  auto u = List(Trades(540, 3));
  // The call returns 1 here as well, so the return value does not tell that anything was written;
  // the message box does.
  ASSERT_EQ(1, u->ExportToFile("/proc/no/such/dir/t.txt", 0, 540));
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ(0u, boxes[0].find("文件创建错误!\n"));
}

}  // namespace

namespace {

TEST_F(TickUnitTest, TheChartsCursorMinuteScrollsTheListAndLoadsOlderPagesForIt) {
  auto u = List(Trades(600, 30));
  kvtest::MemDC mem(240, 10 * 18 + 1, kBg);
  u->ProcessMsg(WM_SIZE, 0, MAKELPARAM(240, 10 * 18 + 1));
  Draw(*u, mem);
  u->ProcessMsg(UM_UNIT_SYNC_TIME, 605, 0);   // the first trade of 10:05 and the page after it
  EXPECT_EQ(5 + 9, u->lastShown);
  u->ProcessMsg(UM_UNIT_SYNC_TIME, 575, 0);   // before every loaded trade: an older page first
  EXPECT_EQ(1, u->pending);
  // The wanted minute is kept while the page is on its way. Once the page is merged the list
  // scrolls to it, at index 575 - 570 = 5, and the field returns to -1.
  EXPECT_EQ(575, u->syncMinute);
  SetAnswer(TicksAnswer(Trades(570, 30)));
  u->ProcessMsg(UM_HQ_ANSWER, 1, 0);
  EXPECT_EQ(-1, u->syncMinute);
  EXPECT_EQ(5 + 9, u->lastShown);
  EXPECT_EQ(575, +u->buffer[5].time);
}

TEST_F(TickUnitTest, TheReplayNarrowsTheListAndKeepsOneTradeBeforeTheFirst) {
  auto u = List(Trades(600, 30));
  u->ProcessMsg(UM_UNIT_REPLAY_TIME, 609, 0);
  EXPECT_EQ(1, u->ProcessMsg(UM_UNIT_GET_REPLAY, 0, 0));
  // The trades from 10:00 to 10:09 are not later than 609, which makes 10; at 500 none would be
  // left and one is kept.
  EXPECT_EQ(10, u->visibleCount);
  EXPECT_EQ(9, u->lastShown);
  u->ProcessMsg(UM_UNIT_REPLAY_TIME, 500, 0);
  EXPECT_EQ(1, u->visibleCount);
  u->ProcessMsg(UM_UNIT_SET_REPLAY, 0, 0);
  EXPECT_EQ(30, u->visibleCount);
  EXPECT_EQ(29, u->lastShown);
}

TEST_F(TickUnitTest, WithBuySellLettersOnAnIndexRowShowsNone) {
  const int n = market_.Number("999999", 1);
  ASSERT_GE(n, 0);
  unit_create_info info;
  info.style = TICK_SMALL;
  CTickUnit u(&info);
  u.ProcessMsg(WM_SIZE, 0, MAKELPARAM(240, 100));
  u.ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)n, 0);
  u.ProcessMsg(UM_UNIT_REQUEST, 0, 0);
  // A side of 0 would give a B on a stock, so the missing mark comes from the security being an
  // index.
  SetAnswer(TicksAnswer({{600, 300000, 500, 0, 0}, {601, 300100, 500, 0, 0}}));
  u.ProcessMsg(UM_HQ_ANSWER, 0, 0);
  ASSERT_EQ(2, u.totalCount);
  kvtest::MemDC mem(240, 100, kBg);
  Draw(u, mem);
  // The B mark would stand in the right column in the rise colour.
  EXPECT_EQ(0, CountIn(mem, 8 * 240 / 9 - 3, 239, 0, 40, kRed));
}

}  // namespace

namespace {

TEST_F(TickUnitTest, ALoadWhoseRequestDidNotGoOutLeavesNothingPending) {
  auto u = List(Trades(600, 5));
  CHqConnection* const saved = g_HqConnection;
  g_HqConnection = nullptr;   // the connection went away: the request goes nowhere
  u->ProcessMsg(UM_UNIT_REQUEST, 0, 0);
  // Put back before the checks, since the next request needs the connection.
  g_HqConnection = saved;
  EXPECT_EQ(0, u->pending);
  EXPECT_EQ(1, u->requestsSent);
  u->ProcessMsg(UM_UNIT_REQUEST, 0, 0);   // back: the next load asks again
  EXPECT_EQ(1, u->pending);
  EXPECT_EQ(2, u->requestsSent);
}

}  // namespace
