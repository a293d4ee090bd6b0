// The premium ranking blocks (1370, 1371, 1372): taken whole as sent, and an
// answer shorter than its block dropped with the store left as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "net/hq_protocol.h"
#include "net/series_requests.h"
#include "tests/net/net_fixture.h"

namespace {

// Runs the three readers through the same steps: one byte short, empty, a few bytes too long, and
// no store.
TEST(RankingReaders, AShortAnswerLeavesTheStoreAndAWholeOneIsCopied) {
  CHqProtocol proto;
  struct Case {
    const char* name;
    int size;
    std::function<int(unsigned char*)> read;
  };
  const Case cases[] = {
      {"order ranking", kOrderRankingSize, [&](unsigned char* o) { return proto.ParseOrderRanking(o); }},
      {"cancel ranking", kCancelRankingSize, [&](unsigned char* o) { return proto.ParseCancelRanking(o); }},
      {"cancel ranking 2", kCancelRanking2Size, [&](unsigned char* o) { return proto.ParseCancelRanking2(o); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The store's filler differs from the short body's 0x11, so even a partial copy would be seen.
    std::vector<unsigned char> store((std::size_t)c.size, 0xAB);
    std::vector<unsigned char> body((std::size_t)c.size - 1, 0x11);
    SetAnswer(body);
    EXPECT_EQ(0, c.read(store.data()));
    for (unsigned char b : store) ASSERT_EQ(0xAB, b);
    SetAnswer(std::vector<unsigned char>());
    EXPECT_EQ(0, c.read(store.data()));
    EXPECT_EQ(0xAB, store[0]);
    // Five bytes more than the block; the surplus must not make the reader refuse the answer.
    body.assign((std::size_t)c.size + 5, 0);
    // Neighbouring bytes differ, so a copy that starts at the wrong offset fails the comparison.
    for (std::size_t i = 0; i < body.size(); ++i) body[i] = (unsigned char)(i * 7);
    SetAnswer(body);
    EXPECT_EQ(1, c.read(store.data()));
    EXPECT_EQ(0, std::memcmp(store.data(), body.data(), (std::size_t)c.size));
    // A whole answer is still set, so the 0 comes from the null store.
    EXPECT_EQ(0, c.read(nullptr));
  }
}

}  // namespace
