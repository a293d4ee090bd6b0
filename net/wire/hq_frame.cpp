// Request ids, tags, stuffing and answer bodies of the quote protocol.
#include "net/wire/hq_frame.h"

#include <zlib.h>

// Numbers requests, fills request headers and turns answer bodies into frames and back again. On
// the way out a body is compressed first and stuffed second, so packed_len counts stuffed bytes; a
// receiver has to collapse the doubled magics before UnpackAnswerBody can inflate the body. The
// functions keep no state between calls: the request counter belongs to the caller.
unsigned short MakeRequestId(short* counter, int owner) {
  unsigned int c = (unsigned short)*counter;
  const unsigned int base = ((unsigned)owner & 63u) * 1024u;
  if (c == 0) c = base;
  unsigned int seq = (c & 1023u) + 1;
  // Skipping 0 on the wrap keeps an id from being 0, which in the counter means not started. Owner
  // 2 begins at base 2048: the ids run 2049 to 3071, then 2049 again.
  if (seq > 1023) seq = 1;
  const unsigned short id = (unsigned short)((base + seq) & 0xFFFFu);
  *counter = (short)id;
  return id;
}

void SplitUnitTag(short tag, short* unitIndex, short* sub) {
  // Tag 515 gives unit 1 and sub 3, the reverse of MakeUnitTag(1, 3). A negative tag truncates
  // toward zero, so -1 gives unit -1 and sub -1.
  if (unitIndex) *unitIndex = (short)(tag / 256 - 1);
  if (sub) *sub = (short)(tag % 256);
}

int GetTagClass(short tag) {
  if (tag == 10 || tag == 11) return 1;
  if (tag >= 40 && tag <= 99) return 2;
  if (tag >= 100 && tag <= 255) return 3;
  return 0;
}

void BuildRequestHeader(hq_request_header* out, int connectionIndex, unsigned short reqId,
                        unsigned short tag, unsigned char mode, unsigned short len) {
  out->kind = connectionIndex == 0 ? HQ_KIND_QUOTE : HQ_KIND_DS;
  out->req_id = reqId;
  out->tag = tag;
  out->mode = mode;
  out->len = len;
  out->len2 = len;
}

std::vector<unsigned char> StuffAnswerBody(const unsigned char* body, std::size_t len) {
  std::vector<unsigned char> out;
  out.reserve(len + 16);
  std::size_t i = 0;
  while (i < len) {
    // The length test keeps the four-byte compare inside the body. Stepping over the whole magic
    // means its copy is not examined again.
    if (i + 4 <= len && IsAnswerMagic(body + i)) {
      out.insert(out.end(), body + i, body + i + 4);
      out.insert(out.end(), body + i, body + i + 4);
      i += 4;
    } else {
      out.push_back(body[i++]);
    }
  }
  return out;
}

std::vector<unsigned char> BuildAnswerFrame(unsigned short reqId, unsigned short tag, unsigned char status,
                                            const void* body, std::size_t len, std::size_t compressAbove) {
  if (len > (std::size_t)HQ_ANSWER_BUF_SIZE) return {};
  const unsigned char* src = static_cast<const unsigned char*>(body);
  std::vector<unsigned char> packed;
  unsigned char flags = 0;
  if (len > compressAbove) {
    // compressBound is zlib's worst case, so compress does not run out of room; the result counts
    // only when it is shorter.
    uLongf dstLen = compressBound((uLong)len);
    packed.resize(dstLen);
    if (compress(packed.data(), &dstLen, src, (uLong)len) == Z_OK && dstLen < len) {
      packed.resize(dstLen);
      flags = HQ_FLAG_COMPRESSED;
    } else {
      packed.clear();
    }
  }
  std::vector<unsigned char> stuffed = flags ? StuffAnswerBody(packed.data(), packed.size())
                                             : StuffAnswerBody(src, len);
  // packed_len has 16 bits, and stuffing can lengthen a body that fitted before.
  if (stuffed.size() > 0xFFFF) return {};
  hq_answer_header h{};
  h.magic = HQ_ANSWER_MAGIC;
  h.flags = flags;
  h.req_id = reqId;
  h.tag = tag;
  h.status = status;
  h.packed_len = (std::uint16_t)stuffed.size();
  h.unpacked_len = (std::uint16_t)len;
  std::vector<unsigned char> frame(sizeof h + stuffed.size());
  std::memcpy(frame.data(), &h, sizeof h);
  if (!stuffed.empty()) std::memcpy(frame.data() + sizeof h, stuffed.data(), stuffed.size());
  return frame;
}

int UnpackAnswerBody(const hq_answer_header& header, const unsigned char* body, int bodyLen,
                     unsigned char* out, int outSize) {
  const int unpacked = header.unpacked_len;
  if (bodyLen < 0 || unpacked > outSize || (!(header.flags & HQ_FLAG_COMPRESSED) && bodyLen > outSize)) {
    std::memset(out, 0, (std::size_t)outSize);
    return -1;
  }
  if (header.flags & HQ_FLAG_COMPRESSED) {
    uLongf dstLen = (uLongf)outSize;
    const int rc = uncompress(out, &dstLen, body, (uLong)bodyLen);
    if (rc != Z_OK || dstLen != (uLongf)unpacked) {
      std::memset(out, 0, (std::size_t)outSize);
      return -1;
    }
    std::memset(out + dstLen, 0, (std::size_t)outSize - dstLen);
    return unpacked;
  }
  if (bodyLen > 0) std::memcpy(out, body, (std::size_t)bodyLen);
  // The returned length comes from the header, not from bodyLen, so the tail must be zero: with 60
  // bytes collected and 100 announced, bytes 60 to 99 read as 0.
  std::memset(out + bodyLen, 0, (std::size_t)(outSize - bodyLen));
  return unpacked;
}
