// Reassembly of answers from byte streams cut at arbitrary read boundaries.
#include "net/wire/answer_assembler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

struct Answer {
  unsigned short tag;
  int packedLen;   // header length after de-stuffing
  Bytes body;
};

struct Recorder : CAnswerAssembler::Sink {
  std::vector<Answer> got;
  void OnAnswer(const hq_answer_header& h, const unsigned char* body, int len) override {
    got.push_back({h.tag, h.packed_len, Bytes(body, body + len)});
  }
};

Bytes Frame(unsigned short tag, const Bytes& body) {
  return BuildAnswerFrame(100, tag, 0, body.data(), body.size(), 1u << 20);   // never compressed
}

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

const Bytes kMagic = {0xB1, 0xCB, 0x74, 0x00};

std::vector<Answer> FeedInPieces(const Bytes& stream, const std::vector<size_t>& cuts) {
  CAnswerAssembler a;
  Recorder r;
  size_t at = 0;
  for (size_t c : cuts) {
    a.Feed(stream.data() + at, c - at, r);
    at = c;
  }
  a.Feed(stream.data() + at, stream.size() - at, r);
  return r.got;
}

TEST(AnswerAssembler, TwoAnswersInOneRead) {
  const Bytes b1 = {1, 2, 3, 4, 5}, b2 = {9, 8, 7};
  const std::vector<Answer> got = FeedInPieces(Cat({Frame(147, b1), Frame(153, b2)}), {});
  ASSERT_EQ(2u, got.size());
  EXPECT_EQ(147, got[0].tag);
  EXPECT_EQ(b1, got[0].body);
  EXPECT_EQ(153, got[1].tag);
  EXPECT_EQ(b2, got[1].body);
}

// Bodies with magics inside (one, two in a row, at the very end) and an
// answer that follows directly; every split point of the stream, also inside
// headers and inside the doubled magics, gives the same answers once each.
TEST(AnswerAssembler, SplitAtEveryOffset) {
  const Bytes b1 = Cat({{1, 2}, kMagic, {3}, kMagic, kMagic, {4, 0xB1, 0xCB, 0x74}});
  const Bytes b2 = Cat({{5, 6, 7, 8, 9, 10, 11}, kMagic});
  const Bytes b3 = {0x42};
  const Bytes stream = Cat({Frame(116, b1), Frame(773, b2), Frame(40, b3)});
  for (size_t cut = 1; cut < stream.size(); ++cut) {
    SCOPED_TRACE(cut);
    const std::vector<Answer> got = FeedInPieces(stream, {cut});
    ASSERT_EQ(3u, got.size());
    EXPECT_EQ(b1, got[0].body);
    EXPECT_EQ((int)b1.size(), got[0].packedLen);   // lowered by 4 per collapsed pair
    EXPECT_EQ(b2, got[1].body);
    EXPECT_EQ(773, got[1].tag);
    EXPECT_EQ(b3, got[2].body);
  }
  // One byte per read.
  std::vector<size_t> every;
  for (size_t i = 1; i < stream.size(); ++i) every.push_back(i);
  EXPECT_EQ(3u, FeedInPieces(stream, every).size());
}

TEST(AnswerAssembler, JunkBeforeTheFirstMagicIsDropped) {
  const Bytes body = {7, 7, 7};
  Bytes junk(40);
  for (size_t i = 0; i < junk.size(); ++i) junk[i] = (unsigned char)(i * 37 + 1);
  junk[12] = 40 - 23 + 7;   // a length that would fit, without the magic in front
  junk[13] = 0;
  const std::vector<Answer> got = FeedInPieces(Cat({junk, Frame(145, body)}), {20});
  ASSERT_EQ(1u, got.size());
  EXPECT_EQ(body, got[0].body);
}

TEST(AnswerAssembler, EmptyBodyIsNotDispatched) {
  const Bytes body = {1, 2, 3};
  const std::vector<Answer> got = FeedInPieces(Cat({Frame(111, {}), Frame(145, body)}), {16});
  ASSERT_EQ(1u, got.size());
  EXPECT_EQ(145, got[0].tag);
}

TEST(AnswerAssembler, WrongLengthIsDroppedAndTheNextFound) {
  Bytes bad = Frame(109, {1, 2, 3, 4});
  bad[12] = 9;   // claims more than it brings
  const Bytes good = Frame(110, {5, 6});
  CAnswerAssembler a;
  Recorder r;
  const Bytes s = Cat({bad, good});
  a.Feed(s.data(), s.size(), r);
  ASSERT_EQ(1u, r.got.size());
  EXPECT_EQ(110, r.got[0].tag);
  EXPECT_GT(a.DroppedBytes(), 0u);
}

TEST(AnswerAssembler, OverlongStreamIsDroppedAndTheNextFound) {
  Bytes flood(HQ_PACKET_BUF_SIZE * 2 + 5, 0x55);
  flood[0] = 0xB1, flood[1] = 0xCB, flood[2] = 0x74, flood[3] = 0;   // a header that never ends
  const Bytes body = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  const Bytes s = Cat({flood, Frame(147, body)});
  for (size_t cut : {size_t(0), s.size() - 20, s.size() - 26}) {
    SCOPED_TRACE(cut);
    const std::vector<Answer> got = FeedInPieces(s, cut ? std::vector<size_t>{cut} : std::vector<size_t>{});
    ASSERT_EQ(1u, got.size());
    EXPECT_EQ(body, got[0].body);
  }
}

TEST(AnswerAssembler, LargestAnswerFits) {
  Bytes body(HQ_ANSWER_BUF_SIZE, 0x21);
  const Bytes s = Frame(300, body);
  const std::vector<Answer> got = FeedInPieces(s, {1000, 20000});
  ASSERT_EQ(1u, got.size());
  EXPECT_EQ(body, got[0].body);
}

}  // namespace

namespace {

// A frame announcing more than any buffer holds, then a real answer, read in
// pieces of many sizes: the long one is dropped, the answer behind it comes.
TEST(AnswerAssembler, AnOversizeFrameIsDroppedInAnyPieces) {
  hq_answer_header h{};
  h.magic = HQ_ANSWER_MAGIC;
  h.tag = 147;
  h.packed_len = h.unpacked_len = 40000;
  Bytes big(sizeof h);
  std::memcpy(big.data(), &h, sizeof h);
  big.insert(big.end(), 40000, 0x20);
  const Bytes body = {1, 2, 3, 4, 5, 6};
  const Bytes stream = Cat({big, Frame(42, body)});
  for (size_t piece : {1u, 7u, 100u, 1460u, 4096u, 32768u, 65536u}) {
    SCOPED_TRACE(piece);
    std::vector<size_t> cuts;
    for (size_t at = piece; at < stream.size(); at += piece) cuts.push_back(at);
    const std::vector<Answer> got = FeedInPieces(stream, cuts);
    ASSERT_EQ(1u, got.size());
    EXPECT_EQ(42, got[0].tag);
    EXPECT_EQ(body, got[0].body);
  }
}

}  // namespace
