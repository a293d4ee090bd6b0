// The tick-by-tick trade list on a fixture market with a silent server: the
// numbers of trades in one second and the dotted minute lines, the older page
// merged in front, the one-second poll (latest position, then newer trades),
// the notice without premium quotes and the text export.
#include "units/panels/tick2_unit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/draw_kit.h"
#include "common/globals.h"
#include "common/state/look_settings.h"
#include "common/state/shell_state.h"
#include "data/stock_table.h"
#include "net/hq_protocol.h"
#include "net/services/server_state.h"
#include "platform/core/gbk.h"
#include "platform/core/msgbox.h"
#include "tests/net/net_fixture.h"
#include "tests/support/mem_dc.h"
#include "tests/support/sample_market.h"
#include "units/panels/tick_unit.h"

namespace {

// Colours looked for pixel by pixel. SetUp puts kDots into g_Colors[1] and gives it to no other
// entry, so a pixel of that colour can be told from the text.
constexpr COLORREF kGrey = 0x808080, kDots = RGB(40, 40, 200);

// One trade before packing: 34200 seconds is 09:30:00 and a price of 81000 is 8.10. Side 0 comes
// out as B in the export, side 1 as S.
struct trade_in {
  int seconds;   // of the day
  int price;     // ten-thousandths
  int volume;
  int side;
};

// A 1361 / 1362 answer: count, sequence value, then per trade time after 06:00,
// packed price step, packed volume, packed value; scrambled as the server sends it.
std::vector<unsigned char> Answer(const std::vector<trade_in>& trades, int value) {
  // The count goes low byte first, so five trades give 05 00; the sequence value follows the same
  // way in four bytes.
  std::vector<unsigned char> b = {(unsigned char)(trades.size() & 0xFF), (unsigned char)(trades.size() >> 8)};
  for (int i = 0; i < 4; ++i) b.push_back((unsigned char)(value >> (8 * i)));
  int price = 0;
  for (const trade_in& t : trades) {
    // 21600 seconds is 06:00, so 09:30:00 becomes 12600, sent as 38 31. Two bytes reach the end of
    // the day, but a time before 06:00 would turn negative and must not be used.
    const int time = t.seconds - 21600;
    b.push_back((unsigned char)(time & 0xFF));
    b.push_back((unsigned char)(time >> 8));
    // The price starts from zero, so the first trade carries its full price and the later ones the
    // difference: 81000, then 79000, packs as 81000 and -2000.
    Packed(b, t.price - price);
    price = t.price;
    Packed(b, t.volume);
    // The side sits above the low byte, so side 1 is packed as 256.
    Packed(b, t.side << 8);
  }
  // Runs last and over the whole answer, count and sequence value included, as the steps above
  // write plain bytes.
  for (unsigned char& c : b) c ^= kHqAnswerKeys[1];
  return b;
}

// A 1360 answer for the security: market, code, the latest position at 8.
std::vector<unsigned char> Latest(const security_record* s, int value) {
  // Two bytes of market and six of code put the position at byte 8. Unlike Answer this one is not
  // scrambled.
  std::vector<unsigned char> b = {(unsigned char)s->market, 0};
  for (int i = 0; i < 6; ++i) b.push_back((unsigned char)s->code[i]);
  for (int i = 0; i < 4; ++i) b.push_back((unsigned char)(value >> (8 * i)));
  return b;
}

// n trades from 09:30:00, one every `gap` seconds, alternately at 8.10 and 7.90.
std::vector<trade_in> Trades(int n, int gap = 7, int from = 34200) {
  std::vector<trade_in> v;
  for (int i = 0; i < n; ++i) v.push_back({from + i * gap, i % 2 ? 79000 : 81000, 100 + i, i % 2});
  return v;
}

// Adds the market, the protocol object and a recorded message box to the connection fixture. The
// base is set up first and torn down last, so it is there for as long as the rest is in use.
class Tick2UnitTest : public PeerConnectionTest {
protected:
  void SetUp() override {
    PeerConnectionTest::SetUp();
    for (int i = 0; i < 21; ++i) g_Colors[i] = RGB(10 + i, 10, 10);
    g_Colors[0] = RGB(0, 0, 0);
    g_Colors[1] = kDots;
    g_Colors[3] = RGB(255, 0, 0);
    g_Colors[6] = RGB(0, 255, 0);
    g_Colors[9] = RGB(192, 192, 192);
    // Has to follow the colours, so that the drawing objects are rebuilt from the values set
    // above.
    g_DrawKit.RebuildSchemeObjects();
    // TearDown restores these by index, so the order here and there must stay the same.
    m_saved = {g_Online, g_ListDate, g_ServerL2Granted, g_L2PermSh};
    g_Online = 1;
    g_ListDate = 20260105;
    g_ServerL2Granted = 1;
    g_L2PermSh = 'A';
    m_savedProto = g_HqProtocol;
    // The global points into this fixture, so TearDown must put the old pointer back before the
    // fixture is destroyed.
    g_HqProtocol = &m_proto;
    SetAnswerKeys();
    // No box opens in a test: the text is recorded, onBox may look at the state at that very
    // moment, and the answer is IDCANCEL, so the question about opening the export is declined.
    // The lambda holds this fixture, which is why TearDown removes it first.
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
    g_ServerL2Granted = m_saved[2];
    g_L2PermSh = m_saved[3];
    PeerConnectionTest::TearDown();
  }
  security_record* Sec() { return market_.Table()->GetStockByIndex(market_.Number("600000", 1)); }
  // The list of 600000 (previous close 8.00) with the first page answered.
  std::unique_ptr<CTick2Unit> List(const std::vector<trade_in>& trades, int style = TICK_SMALL, int w = 240,
                                   int h = 10 * 18 + 2, int next = 0) {
    const int n = market_.Number("600000", 1);
    // The quote is stored before the unit is created, so the previous close is there from its
    // first message on.
    quote_record q{};
    q.prev_close = 8.f;
    q.last = 8.1f;
    market_.Table()->SetQuote(1, Sec()->position, &q);
    unit_create_info info;
    info.unitType = TICK2_UNIT;
    info.style = style;
    auto u = std::make_unique<CTick2Unit>(&info);
    u->ProcessMsg(WM_SIZE, 0, MAKELPARAM(w, h));
    u->ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)n, 0);
    // Size and security come before the request. One request with sub 0, the first page, must be
    // out before the answer is delivered.
    u->ProcessMsg(UM_UNIT_REQUEST, 0, 0);
    EXPECT_EQ(1, u->requestsSent);
    EXPECT_EQ(0, u->lastSub);
    // Without a next value the number of trades serves as the sequence value, as if the list began
    // at the first trade of the day.
    SetAnswer(Answer(trades, next ? next : (int)trades.size()));
    // The WPARAM of an answer names the request it belongs to: 0 the first page, 1 an older page,
    // 2 newer trades, 3 the latest position.
    u->ProcessMsg(UM_HQ_ANSWER, 0, 0);
    return u;
  }
  static void Draw(CTick2Unit& u, kvtest::MemDC& mem) {
    CUnitPaintScope scope(&mem.dc);
    u.ProcessMsg(WM_PAINT, 0, 0);
  }
  // Counts pixels of exactly one colour. The right and bottom bounds are excluded, so y - 1 to y
  // covers a single line.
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

TEST_F(Tick2UnitTest, TradesOfOneSecondAreNumberedAndANewMinuteGetsADottedLine) {
  // 09:30:58, three at 09:30:59, then 09:31:00.
  auto u = List({{34258, 80000, 100, 0}, {34259, 80100, 200, 0}, {34259, 80100, 300, 1}, {34259, 80000, 400, 1},
                 {34260, 80200, 500, 0}});
  ASSERT_EQ(5, u->totalCount);
  // Each trade's place within its second, from zero: the three of 09:30:59 get 0, 1 and 2, and a
  // new second starts again at 0.
  EXPECT_EQ((std::vector<int>{0, 0, 1, 2, 0}), u->sameSecond);
  // 0 stands for an unchanged price, 1 for a rise and 2 for a fall against the trade before:
  // 80000, 80100, 80100, 80000, 80200. The first trade has nothing before it and gets 0.
  EXPECT_EQ((std::vector<std::uint8_t>{0, 1, 0, 2, 1}), u->priceSteps);
  kvtest::MemDC mem(240, 10 * 18 + 2, RGB(1, 1, 1));
  Draw(*u, mem);
  ASSERT_EQ(5u, u->drawnRows.size());
  // The second and third trades of 09:30:59 show "2" and "3" in grey at the end of the time column.
  for (int r : {2, 3}) {
    const int y = u->drawnRows[(size_t)r].y;
    EXPECT_GT(CountIn(mem, 40, 60, y, y + 18, kGrey), 0) << r;
    EXPECT_EQ(0, CountIn(mem, 3, 38, y, y + 18, RGB(192, 192, 192))) << r;
  }
  // The first trade of 09:30:59 shows its time.
  EXPECT_GT(CountIn(mem, 3, 60, u->drawnRows[1].y, u->drawnRows[1].y + 18, RGB(192, 192, 192)), 0);
  // 09:31:00 gets the dotted line a pixel above its row; 09:30:59 after 09:30:58 none.
  EXPECT_GT(CountIn(mem, 1, 239, u->drawnRows[4].y - 1, u->drawnRows[4].y, kDots), 20);
  EXPECT_EQ(0, CountIn(mem, 1, 239, u->drawnRows[1].y - 1, u->drawnRows[1].y, kDots));
}

TEST_F(Tick2UnitTest, PageUpAtTheTopMergesAnOlderPageInFront) {
  // These trades start at 10:00, which leaves room for the older page from 09:30 in front of them.
  // The sequence value 500 differs from the count of 30, so the two cannot be confused.
  auto u = List(Trades(30, 7, 36000), TICK_SMALL, 240, 10 * 18 + 2, 500);
  EXPECT_EQ(500u, u->nextSequence);
  kvtest::MemDC mem(240, 10 * 18 + 2, RGB(0, 0, 0));
  Draw(*u, mem);
  ASSERT_EQ(10, u->pageSize);
  // Two presses reach trade 0 using only trades already held, so the request count is still the
  // one of the first page. The third press, at the top, is the one that asks.
  u->ProcessMsg(WM_KEYDOWN, VK_UP, 0);
  Draw(*u, mem);
  u->ProcessMsg(WM_KEYDOWN, VK_UP, 0);
  Draw(*u, mem);
  ASSERT_EQ(0, u->firstShown);
  EXPECT_EQ(1, u->requestsSent);
  u->ProcessMsg(WM_KEYDOWN, VK_UP, 0);
  EXPECT_EQ(2, u->requestsSent);
  EXPECT_EQ(1, u->lastSub) << "an older page";
  EXPECT_EQ(1, u->pending);
  u->ProcessMsg(WM_KEYDOWN, VK_UP, 0);   // nothing while one is pending
  EXPECT_EQ(2, u->requestsSent);
  // The 999 is there to be ignored: taking it over would make the next poll start from the wrong
  // place.
  SetAnswer(Answer(Trades(25, 7, 34200), 999));
  u->ProcessMsg(UM_HQ_ANSWER, 1, 0);
  Draw(*u, mem);
  EXPECT_EQ(55, u->totalCount);
  EXPECT_EQ(500u, u->nextSequence) << "an older page leaves the next sequence";
  EXPECT_EQ(34200, CTick2Unit::SecondsOf(u->buffer.front()));
  // 25 trades went in front, so the trade that had index 0 now has index 25.
  EXPECT_EQ(25, u->firstShown) << "the old top stays in view";
  // An answer without trades, read only when the next UM_HQ_ANSWER is delivered.
  SetAnswer(Answer({}, 0));
  // There are 25 trades above the view and a page is ten rows, so four presses are enough to reach
  // the top.
  for (int i = 0; i < 4; ++i) {
    u->ProcessMsg(WM_KEYDOWN, VK_UP, 0);
    Draw(*u, mem);
  }
  ASSERT_EQ(0, u->firstShown);
  u->ProcessMsg(WM_KEYDOWN, VK_UP, 0);
  ASSERT_EQ(1, u->pending);
  u->ProcessMsg(UM_HQ_ANSWER, 1, 0);
  // An empty older page means there is nothing further back.
  EXPECT_EQ(1, u->exhausted);
}

// The poll's request is out every second: a page up at the top that meets it
// is kept and asks for the older page when the poll's answer is in.
TEST_F(Tick2UnitTest, PageUpAtTheTopDuringThePollAsksWhenThePollIsAnswered) {
  auto u = List(Trades(30, 7, 36000), TICK_SMALL, 240, 10 * 18 + 2, 500);
  kvtest::MemDC mem(240, 10 * 18 + 2, RGB(0, 0, 0));
  Draw(*u, mem);
  for (int i = 0; i < 2; ++i) {
    u->ProcessMsg(WM_KEYDOWN, VK_UP, 0);
    Draw(*u, mem);
  }
  ASSERT_EQ(0, u->firstShown);
  // The timer starts the poll, and its request occupies the single pending slot when the key
  // arrives.
  u->ProcessMsg(WM_TIMER, 4370, 0);
  ASSERT_EQ(1, u->pending);
  const int sent = u->requestsSent;
  u->ProcessMsg(WM_KEYDOWN, VK_UP, 0);
  EXPECT_EQ(sent, u->requestsSent) << "one request at a time";
  // The latest position equals the list's own 500, so there are no newer trades to fetch and the
  // request that follows can only be the kept Page Up.
  SetAnswer(Latest(Sec(), 500));
  u->ProcessMsg(UM_HQ_ANSWER, 3, 0);
  EXPECT_EQ(sent + 1, u->requestsSent) << "the Page Up was lost";
  EXPECT_EQ(1, u->lastSub) << "an older page";
  EXPECT_EQ(1, u->pending);
}

TEST_F(Tick2UnitTest, ThePollAsksForTheLatestPositionThenForNewerTrades) {
  auto u = List(Trades(5), TICK_SMALL, 240, 10 * 18 + 2, 5);
  u->ProcessMsg(WM_TIMER, 4370, 0);
  EXPECT_EQ(3, u->lastSub) << "nothing new known: the latest position";
  EXPECT_EQ(1, u->pending);
  u->ProcessMsg(WM_TIMER, 4370, 0);
  EXPECT_EQ(2, u->requestsSent) << "nothing while pending";
  // The list has reached 5 and the server reports 8, so three trades are missing. The answer only
  // records this; the next timer message asks for them.
  SetAnswer(Latest(Sec(), 8));
  u->ProcessMsg(UM_HQ_ANSWER, 3, 0);
  EXPECT_EQ(8u, u->latestSequence);
  EXPECT_EQ(0, u->pending);
  u->ProcessMsg(WM_TIMER, 4370, 0);
  EXPECT_EQ(2, u->lastSub) << "the latest position is beyond: newer trades";
  // Continues the first five trades, the last of which is at 34228, with the next one seven
  // seconds on at 34235.
  SetAnswer(Answer(Trades(3, 7, 34200 + 35), 8));
  u->ProcessMsg(UM_HQ_ANSWER, 2, 0);
  EXPECT_EQ(8, u->totalCount);
  EXPECT_EQ(7, u->lastShown) << "the list follows the newest trade";
  EXPECT_EQ(8u, u->nextSequence);
  u->ProcessMsg(WM_TIMER, 4370, 0);
  // The list has caught up, 8 against 8, so the poll goes back to asking for the latest position.
  EXPECT_EQ(3, u->lastSub);
  // An answer for another security does not move the latest position.
  SetAnswer(Latest(market_.Table()->GetStockByIndex(market_.Number("600000", 1) + 1), 99));
  u->ProcessMsg(UM_HQ_ANSWER, 3, 0);
  EXPECT_EQ(8u, u->latestSequence);
}

TEST_F(Tick2UnitTest, WithoutPremiumQuotesNothingIsAskedAndTheNoticeShows) {
  g_ServerL2Granted = 0;
  const int n = market_.Number("600000", 1);
  unit_create_info info;
  info.unitType = TICK2_UNIT;
  info.style = TICK_SMALL;
  // Built by hand, since List expects a request to go out and an answer to come in.
  CTick2Unit u(&info);
  u.ProcessMsg(WM_SIZE, 0, MAKELPARAM(240, 182));
  u.ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)n, 0);
  u.ProcessMsg(UM_UNIT_REQUEST, 0, 0);
  EXPECT_EQ(0, u.requestsSent);
  kvtest::MemDC mem(240, 182, RGB(0, 0, 0));
  Draw(u, mem);
  EXPECT_EQ(1, u.noticeShown);
  EXPECT_GT(CountIn(mem, 4, 230, 2, 22, RGB(192, 192, 192)), 10);
}

// In the panel beside a chart the notice was cut off ("...Level2行"): where
// one line does not fit it takes two, every character inside the unit.
TEST_F(Tick2UnitTest, TheNoticeFitsANarrowPanel) {
  g_ServerL2Granted = 0;
  const int n = market_.Number("600000", 1);
  for (const int width : {150, 186, 240, 400}) {
    unit_create_info info;
    info.unitType = TICK2_UNIT;
    info.style = TICK_SMALL;
    CTick2Unit u(&info);
    u.ProcessMsg(WM_SIZE, 0, MAKELPARAM(width, 182));
    u.ProcessMsg(UM_UNIT_SET_STOCK, (WPARAM)n, 0);
    // The bitmap is 60 pixels wider than the unit, so text running past the edge lands on pixels
    // that can be counted.
    kvtest::MemDC mem(width + 60, 182, RGB(0, 0, 0));
    Draw(u, mem);
    ASSERT_EQ(1, u.noticeShown);
    const COLORREF text = RGB(192, 192, 192);
    EXPECT_EQ(0, CountIn(mem, width - 3, width + 60, 0, 60, text)) << "the notice runs past a " << width << "-pixel unit";
    EXPECT_GT(CountIn(mem, 4, width - 2, 2, 40, text), 20) << width;
  }
}

TEST_F(Tick2UnitTest, TheExportIsWrittenBeforeTheQuestionAndALongPathIsRefused) {
  CTempDataFolder folder;
  auto u = List({{34200, 81000, 100, 0}, {34201, 79000, 200, 1}});
  const std::string path = (folder.Path() / "ticks.txt").string();
  bool writtenWhenAsked = false;
  // The file is looked for while the question is being asked; a check after the export returned
  // could not tell which came first.
  onBox = [&](const std::string& text) {
    if (text == "导出成功,是否打开此文件?") writtenWhenAsked = std::filesystem::exists(path);
  };
  ASSERT_EQ(1, u->ExportToFile(path.c_str()));
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ("导出成功,是否打开此文件?", boxes.back());
  EXPECT_TRUE(writtenWhenAsked);
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  // The file is in GBK, so it is converted before it is compared with the UTF-8 literals.
  const std::string text = GbkToUtf8(ss.str());
  // The price takes eight characters and the volume ten, both padded on the left, with tabs
  // between the columns.
  EXPECT_NE(std::string::npos, text.find("09:30:00\t   8.100\t       100\tB"));
  EXPECT_NE(std::string::npos, text.find("09:30:01\t   7.900\t       200\tS"));
  boxes.clear();
  // A name of 300 characters goes beyond the 260 of MAX_PATH whatever the folder.
  const std::string longPath = folder.Path().string() + "/" + std::string(300, 'x') + ".txt";
  EXPECT_EQ(0, u->ExportToFile(longPath.c_str()));
  ASSERT_EQ(1u, boxes.size());
  // Finding the text at position 0 means the message begins with it; more may follow.
  EXPECT_EQ(0u, boxes[0].find("文件创建错误!"));
}

}  // namespace
