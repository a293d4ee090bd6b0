// The user server's frames and fields: the header's magic and limit, and a
// reader that never reads past its payload.
#include "libs/pardew/user_comm_wire.h"

#include <gtest/gtest.h>

namespace {

using namespace pardew;

TEST(UserCommWireTest, FrameHeader) {
  const std::vector<std::uint8_t> f = Frame(MSG_POLL, {1, 2, 3});
  ASSERT_EQ(kFrameHeader + 3, f.size());
  std::uint8_t type = 0;
  std::size_t n = 0;
  ASSERT_TRUE(ParseFrameHeader(f.data(), &type, &n));
  EXPECT_EQ(MSG_POLL, type);
  EXPECT_EQ(3u, n);
  struct Case {
    std::uint8_t head[6];
    bool ok;
  };
  const Case cases[] = {
      {{'P', 'U', 1, 0, 0x00, 0x10}, true},    // exactly the limit
      {{'P', 'U', 1, 0, 0x01, 0x10}, false},   // one above
      {{'P', 'U', 1, 0, 0xff, 0xff}, false},
      {{'P', 'V', 1, 0, 0, 0}, false},          // no magic
      {{'P', 'U', 1, 1, 0, 0}, false},          // the reserved byte set
  };
  for (const Case& c : cases) EXPECT_EQ(c.ok, ParseFrameHeader(c.head, &type, &n)) << (int)c.head[4];
}

TEST(UserCommWireTest, ReaderStaysInside) {
  CWireWriter w;
  w.U8(7);
  w.U16(0x1234);
  w.U32(0xdeadbeef);
  w.Text("abcdef", 4);   // cut to its limit
  const std::vector<std::uint8_t>& p = w.Out();
  {
    CWireReader r(p);
    EXPECT_EQ(7, r.U8());
    EXPECT_EQ(0x1234, r.U16());
    EXPECT_EQ(0xdeadbeefu, r.U32());
    EXPECT_EQ("abcd", r.Text(4));
    EXPECT_TRUE(r.Done());
  }
  {
    CWireReader r(p);   // a text above the reader's limit
    r.U8();
    r.U16();
    r.U32();
    EXPECT_EQ("", r.Text(3));
    EXPECT_FALSE(r.Ok());
  }
  {
    CWireReader r(p);   // bytes left over
    r.U8();
    EXPECT_TRUE(r.Ok());
    EXPECT_FALSE(r.Done());
  }
  // Every cut of the payload fails inside, never reading past it.
  for (std::size_t cut = 0; cut < p.size(); ++cut) {
    CWireReader r(p.data(), cut);
    r.U8();
    r.U16();
    r.U32();
    r.Text(4);
    EXPECT_FALSE(r.Done()) << cut;
  }
  // A text length that runs past the end.
  const std::uint8_t longText[] = {0xff, 0x00, 'a'};
  CWireReader r(longText, sizeof longText);
  EXPECT_EQ("", r.Text(1000));
  EXPECT_FALSE(r.Ok());
  std::uint8_t out[4];
  EXPECT_FALSE(r.Bytes(out, 1));   // bad stays bad
}

}  // namespace
