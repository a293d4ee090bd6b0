// The online popularity window: nothing asked while offline, the answer of
// its own request read (a list with a security the table does not know
// stops there; an answer of another request is left alone), and a double
// click's row mapped to the list's security.
#include "shell/online_count_dlg.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "common/draw_kit.h"
#include "common/state/shell_state.h"
#include "data/stock_table.h"
#include "net/hq_messages.h"
#include "net/hq_protocol.h"
#include "net/wire/hq_frame.h"
#include "platform/core/gbk.h"
#include "tests/support/sample_market.h"

namespace online_count_test {

using Bytes = std::vector<unsigned char>;

void Put32(Bytes& b, size_t off, std::int32_t v) { std::memcpy(&b[off], &v, 4); }
void Put16(Bytes& b, size_t off, std::int16_t v) { std::memcpy(&b[off], &v, 2); }
void Item(Bytes& b, int list, int i, int market, const char* code, std::int32_t value) {
  const size_t off = 41 + 880 * (size_t)list + 11 * (size_t)i;
  b[off] = (unsigned char)market;
  std::memcpy(&b[off + 1], code, 6);
  Put32(b, off + 7, value);
}
void Answer(const Bytes& body, unsigned short reqId) {
  std::memset(g_HqAnswerBuf, 0, HQ_ANSWER_BUF_SIZE);
  std::memcpy(g_HqAnswerBuf, body.data(), body.size());
  g_HqAnswerHeader = hq_answer_header{};
  g_HqAnswerHeader.unpacked_len = (std::uint16_t)body.size();
  g_HqAnswerHeader.req_id = reqId;
}

class OnlineCountTest : public ::testing::Test {
protected:
  void SetUp() override {
    g_DrawKit.RebuildSchemeObjects();
    online = g_Online;
    g_HqProtocol = protocol.get();
  }
  void TearDown() override {
    g_HqProtocol = nullptr;
    g_Online = online;
  }
  // Lists 1 and 3 of two known shares, list 2 with an unknown code second.
  static Bytes Body() {
    Bytes b(3565, 0);
    Put32(b, 0, 1410);
    Put32(b, 4, 5930);
    Put32(b, 8, 48211);
    std::memcpy(&b[12], "quote-sim", 9);
    Put16(b, 33, 2);
    Put16(b, 35, 2);
    Put16(b, 37, 2);
    Item(b, 0, 0, 1, "600000", 900);
    Item(b, 0, 1, 0, "000001", 800);
    Item(b, 1, 0, 0, "000001", 700);
    Item(b, 1, 1, 0, "999990", 600);
    Item(b, 2, 0, 1, "600000", 500);
    Item(b, 2, 1, 0, "000001", 400);
    const std::string text = Utf8ToGbk("人气");
    Put32(b, 3561, (std::int32_t)text.size());
    b.insert(b.end(), text.begin(), text.end());
    return b;
  }
  kvtest::SampleMarket market{0, false};
  std::unique_ptr<CHqProtocol> protocol = std::make_unique<CHqProtocol>();
  int online = 0;
};

TEST_F(OnlineCountTest, ReadsTheAnswerOfItsOwnRequest) {
  g_Online = 0;
  COnlineCountDlg dlg;
  ASSERT_TRUE(dlg.CreateModeless(nullptr));
  EXPECT_EQ(0, dlg.Request());   // offline: nothing asked
  g_Online = 1;
  dlg.Request();                 // no connection to send on: the request id is kept all the same
  const unsigned short id = g_ReqId;
  EXPECT_EQ(kOnlineCountOwner, GetRequestIdOwner(id));
  Answer(Body(), (unsigned short)(id + 1));
  dlg.SendMessage(UM_HQ_ANSWER, 0, 0);
  EXPECT_EQ(0, dlg.hasAnswer);   // another request's answer
  Answer(Body(), id);
  dlg.SendMessage(UM_HQ_ANSWER, 0, 0);
  ASSERT_EQ(1, dlg.hasAnswer);
  const online_count_answer& a = dlg.answer;
  EXPECT_EQ(1410, a.values[0]);
  EXPECT_STREQ("quote-sim", a.server);
  EXPECT_EQ(2, +a.counts[0]);
  EXPECT_EQ(0, +a.counts[1]);   // the unknown code ends the answer here
  EXPECT_EQ(0, +a.counts[2]);
  EXPECT_EQ(market.Number("600000", 1), +a.numbers[0][0]);
  EXPECT_EQ(900, a.popularity[0][0]);
  // A row of the first list: its security; the title row and an empty list none.
  RECT rc;
  dlg.GetClientRect(&rc);
  const int column = (int)(rc.right - rc.left) / kPopularityLists;
  EXPECT_EQ(market.Number("000001", 0), dlg.StockAt(10, COnlineCountDlg::kTop + 2 * COnlineCountDlg::kRow + 3));
  EXPECT_EQ(-1, dlg.StockAt(10, COnlineCountDlg::kTop + 3));
  EXPECT_EQ(-1, dlg.StockAt(column + 10, COnlineCountDlg::kTop + COnlineCountDlg::kRow + 3));
  EXPECT_EQ(-1, dlg.StockAt(10, COnlineCountDlg::kTop + 3 * COnlineCountDlg::kRow + 3));
  dlg.DestroyWindow();
}

}  // namespace online_count_test
