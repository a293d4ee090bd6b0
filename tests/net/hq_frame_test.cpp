// Request ids, answer tags and tag classes, stuffing, answer bodies and packed numbers.
#include "net/wire/hq_frame.h"
#include "net/wire/packed_number.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <vector>

namespace {

// An id is the owner times 1024 plus a sequence of ten bits that starts at 1. The caller keeps the
// counter between calls, so each owner needs its own.
TEST(HqFrame, RequestIds) {
  short counter = 0;
  EXPECT_EQ(3073, MakeRequestId(&counter, 3));   // 3 * 1024 + 1
  EXPECT_EQ(3074, MakeRequestId(&counter, 3));
  // 4094 is 3 * 1024 + 1022, so the next call gives the last sequence that still fits below the
  // owner's bits. One more without the wrap would give 4096, an id of owner 4.
  counter = (short)4094;
  EXPECT_EQ(4095, MakeRequestId(&counter, 3));   // sequence 1023
  EXPECT_EQ(3073, MakeRequestId(&counter, 3));   // wraps to 1, never 0
  EXPECT_EQ(3, GetRequestIdOwner(3073));
  // 63 * 1024 + 1 is 64513, which a signed short can only hold as a negative value. The id
  // therefore has to be handled as unsigned when the owner is taken from it.
  short c63 = 0;
  const unsigned short id63 = MakeRequestId(&c63, 63);
  EXPECT_EQ(63 * 1024 + 1, id63);
  EXPECT_EQ(63, GetRequestIdOwner(id63));
  EXPECT_EQ(63 * 1024 + 2, MakeRequestId(&c63, 63));   // a negative short counter goes on
}

TEST(HqFrame, TagClassesAndUnitTags) {
  struct Case { int tag; int cls; int unit; int sub; };
  // From 256 up a tag is (unit + 1) * 256 + sub: 773 is 3 * 256 + 5, so unit 2 and sub 5. Below
  // that there is no unit, reported as -1, and sub is the tag itself.
  const Case cases[] = {
      {9, 0, -1, 9},     {10, 1, -1, 10},  {11, 1, -1, 11},   {12, 0, -1, 12},  {39, 0, -1, 39},
      {40, 2, -1, 40},   {99, 2, -1, 99},  {100, 3, -1, 100}, {255, 3, -1, 255}, {256, 0, 0, 0},
      {773, 0, 2, 5},    {32767, 0, 126, 255}, {-1, 0, -1, -1}, {0, 0, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    EXPECT_EQ(c.cls, GetTagClass((short)c.tag));
    // 99 is no expected result, so an output that SplitUnitTag leaves unwritten shows up.
    short unit = 99, sub = 99;
    SplitUnitTag((short)c.tag, &unit, &sub);
    EXPECT_EQ(c.unit, unit);
    EXPECT_EQ(c.sub, sub);
  }
  EXPECT_EQ(773, MakeUnitTag(2, 5));
  EXPECT_EQ(256, MakeUnitTag(0, 0));
}

TEST(HqFrame, RequestHeaderBytes) {
  hq_request_header h;
  // Numbers go low byte first: id 0x1803 as 03 18, tag 116 as 74 00. The body length 38 (0x26)
  // stands twice at the end.
  BuildRequestHeader(&h, 0, 0x1803, 116, 1, 38);
  const unsigned char want[10] = {0x0C, 0x03, 0x18, 0x74, 0x00, 0x01, 0x26, 0x00, 0x26, 0x00};
  EXPECT_EQ(0, std::memcmp(&h, want, 10));
  BuildRequestHeader(&h, 1, 1, 2, 2, 0);
  EXPECT_EQ(0x01, (int)h.kind);
  EXPECT_EQ(2, (int)h.mode);
}

TEST(HqFrame, StuffingDoublesEveryMagic) {
  // Two whole magics are each written twice, which makes 20 bytes out of 12. The last three bytes
  // only begin a magic and stay single.
  const std::vector<unsigned char> body = {1, 0xB1, 0xCB, 0x74, 0x00, 0xB1, 0xCB, 0x74, 0x00, 0xB1, 0xCB, 0x74};
  const std::vector<unsigned char> want = {1,    0xB1, 0xCB, 0x74, 0x00, 0xB1, 0xCB, 0x74, 0x00, 0xB1, 0xCB,
                                           0x74, 0x00, 0xB1, 0xCB, 0x74, 0x00, 0xB1, 0xCB, 0x74};
  EXPECT_EQ(want, StuffAnswerBody(body.data(), body.size()));
}

TEST(HqFrame, FramesAndBodies) {
  std::vector<unsigned char> body(5000);
  for (size_t i = 0; i < body.size(); ++i) body[i] = (unsigned char)(i % 7);
  // The last argument is the size limit for compressing: 5000 bytes are above 1024 and get
  // compressed, the 10 bytes further down are not and give a frame of 16 + 10.
  const std::vector<unsigned char> frame = BuildAnswerFrame(0x1801, 147, 0, body.data(), body.size(), 1024);
  ASSERT_GE(frame.size(), 16u);
  hq_answer_header h;
  std::memcpy(&h, frame.data(), 16);
  EXPECT_EQ(HQ_ANSWER_MAGIC, (std::uint32_t)h.magic);
  EXPECT_EQ(HQ_FLAG_COMPRESSED, (int)h.flags);
  EXPECT_EQ(147, (int)h.tag);
  EXPECT_EQ(5000, (int)h.unpacked_len);
  EXPECT_EQ(frame.size() - 16, (size_t)h.packed_len);

  // Inflated to offset 0, the rest of the buffer zero (the compressed form
  // here has no magic to stuff, so the frame body is the zlib stream).
  std::vector<unsigned char> out(HQ_ANSWER_BUF_SIZE, 0xEE);
  ASSERT_EQ(5000, UnpackAnswerBody(h, frame.data() + 16, h.packed_len, out.data(), HQ_ANSWER_BUF_SIZE));
  EXPECT_EQ(0, std::memcmp(out.data(), body.data(), body.size()));
  for (size_t i = body.size(); i < out.size(); ++i) ASSERT_EQ(0, out[i]);

  // Small bodies go as they are.
  const std::vector<unsigned char> small = BuildAnswerFrame(1, 2, 0, body.data(), 10, 1024);
  ASSERT_EQ(26u, small.size());
  EXPECT_EQ(0, small[4]);
}

TEST(HqFrame, BadBodiesAreRefused) {
  // The filler makes it visible that a refused body still clears the start of the buffer, so an
  // earlier answer is not left there to be read.
  std::vector<unsigned char> out(HQ_ANSWER_BUF_SIZE, 0xEE);
  hq_answer_header h{};
  h.magic = HQ_ANSWER_MAGIC;
  h.flags = HQ_FLAG_COMPRESSED;
  const unsigned char junk[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  h.unpacked_len = 100;
  EXPECT_EQ(-1, UnpackAnswerBody(h, junk, 8, out.data(), HQ_ANSWER_BUF_SIZE));   // does not inflate
  EXPECT_EQ(0, out[0]);

  // Inflates, but not to the announced length.
  std::vector<unsigned char> plain(300, 'x');
  uLongf zlen = compressBound(300);
  std::vector<unsigned char> z(zlen);
  ASSERT_EQ(Z_OK, compress(z.data(), &zlen, plain.data(), 300));
  // The stream itself is good, as the call with 300 shows; one byte of difference in the announced
  // length is enough to refuse it.
  h.unpacked_len = 299;
  EXPECT_EQ(-1, UnpackAnswerBody(h, z.data(), (int)zlen, out.data(), HQ_ANSWER_BUF_SIZE));
  h.unpacked_len = 300;
  EXPECT_EQ(300, UnpackAnswerBody(h, z.data(), (int)zlen, out.data(), HQ_ANSWER_BUF_SIZE));

  // Does not fit the answer buffer.
  h.unpacked_len = HQ_ANSWER_BUF_SIZE + 1;
  EXPECT_EQ(-1, UnpackAnswerBody(h, z.data(), (int)zlen, out.data(), HQ_ANSWER_BUF_SIZE));
  h.flags = 0;
  EXPECT_EQ(-1, UnpackAnswerBody(h, z.data(), (int)zlen, out.data(), HQ_ANSWER_BUF_SIZE));
  // The length passed is one more than out holds, so this call relies on the builder refusing
  // before it reads the body.
  EXPECT_TRUE(BuildAnswerFrame(1, 2, 0, out.data(), HQ_ANSWER_BUF_SIZE + 1, 0).empty());
}

TEST(PackedNumber, RoundTripAndBounds) {
  // Each value is exact in a double, even 1e18, so the comparison needs no tolerance. The list
  // goes past 32 bits on purpose.
  const double values[] = {0, 1, -1, 63, 64, -64, -65, 127, 128, 12345, -12345, 2147483647.0, 4294967296.0,
                           -9e15, 1e18};
  for (double v : values) {
    SCOPED_TRACE(v);
    unsigned char buf[kMaxPackedNumberBytes];
    const int n = DoubleToBuf(buf, v);
    ASSERT_GE(n, 1);
    // Starts at a value not in the list, so a reader that returns the right length without storing
    // a number is caught.
    double back = -7;
    EXPECT_EQ(n, BufToDouble(&back, buf, n));
    EXPECT_EQ(v, back);
    if (n > 1) {
      EXPECT_EQ(0, BufToDouble(&back, buf, n - 1));   // cut short
      EXPECT_EQ(0, back);
    }
  }
  unsigned char one[1] = {0x02};
  double v = 0;
  EXPECT_EQ(1, BufToDouble(&v, one, 1));
  EXPECT_EQ(1, v);
  unsigned char endless[12];
  std::memset(endless, 0xFF, sizeof endless);
  EXPECT_EQ(kMaxPackedNumberBytes, BufToDouble(&v, endless, 12));   // never reads beyond 10
  EXPECT_EQ(0, BufToDouble(&v, endless, 0));
}

}  // namespace
