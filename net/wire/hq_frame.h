// The framing of the quote protocol: the request and answer headers, request
// ids, answer tags and their send classes, the byte stuffing of the answer
// magic and the zlib bodies. Plain functions, no sockets: the terminal, the
// quote simulator and the fuzzers share them.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

static_assert(std::endian::native == std::endian::little, "the wire is little-endian and read in place");

inline constexpr std::uint32_t HQ_ANSWER_MAGIC = 7654321;   // B1 CB 74 00 on the wire
inline constexpr int HQ_REQUEST_HEADER_SIZE = 10;
inline constexpr int HQ_ANSWER_HEADER_SIZE = 16;
inline constexpr int HQ_MAX_REQUEST_BODY = 2048;             // a queue slot holds header + 2,048
inline constexpr int HQ_REQUEST_SLOT_SIZE = HQ_REQUEST_HEADER_SIZE + HQ_MAX_REQUEST_BODY;   // 2,058
inline constexpr int HQ_ANSWER_BUF_SIZE = 32784;             // one answer body, unpacked
inline constexpr int HQ_PACKET_BUF_SIZE = 32804;             // header + collected body
inline constexpr int HQ_MAX_PACKED_BODY = HQ_PACKET_BUF_SIZE - HQ_ANSWER_HEADER_SIZE;   // 32,788
inline constexpr unsigned char HQ_FLAG_COMPRESSED = 0x10;
inline constexpr unsigned char HQ_KIND_QUOTE = 0x0C;         // connection 0
inline constexpr unsigned char HQ_KIND_DS = 0x01;            // connection 1
inline constexpr unsigned char HQ_STATUS_MORE = 2;           // grid answers: more answers follow

#pragma pack(push, 1)
// Sent in front of every request body.
struct hq_request_header {
  std::uint8_t kind;      // 0x0C quote connection, 0x01 extended markets
  std::uint16_t req_id;   // g_ReqId
  std::uint16_t tag;      // g_ReqTag
  std::uint8_t mode;      // g_ProtocolMode: 1 ordinary, 2 the few callers that ask for it
  std::uint16_t len;      // body length
  std::uint16_t len2;     // the same again
};
// Received in front of every answer body.
struct hq_answer_header {
  std::uint32_t magic;          // HQ_ANSWER_MAGIC
  std::uint8_t flags;           // HQ_FLAG_COMPRESSED: zlib body
  std::uint16_t req_id;         // echoed request id
  std::uint16_t tag;            // echoed answer tag
  std::uint8_t status;          // 2: a grid request is not finished yet
  std::uint16_t reserved;
  std::uint16_t packed_len;     // body bytes as transmitted (after stuffing)
  std::uint16_t unpacked_len;   // body length after inflation; what readers take
};
#pragma pack(pop)
static_assert(sizeof(hq_request_header) == 10);
static_assert(sizeof(hq_answer_header) == 16);
static_assert(offsetof(hq_answer_header, req_id) == 5 && offsetof(hq_answer_header, tag) == 7);
static_assert(offsetof(hq_answer_header, status) == 9 && offsetof(hq_answer_header, packed_len) == 12);
static_assert(offsetof(hq_answer_header, unpacked_len) == 14);

// Little-endian loads and stores at any alignment.
inline std::uint16_t LoadU16(const void* p) { std::uint16_t v; std::memcpy(&v, p, 2); return v; }
inline std::int16_t LoadI16(const void* p) { std::int16_t v; std::memcpy(&v, p, 2); return v; }
inline std::uint32_t LoadU32(const void* p) { std::uint32_t v; std::memcpy(&v, p, 4); return v; }
inline std::int32_t LoadI32(const void* p) { std::int32_t v; std::memcpy(&v, p, 4); return v; }
inline float LoadF32(const void* p) { float v; std::memcpy(&v, p, 4); return v; }
inline void StoreU16(void* p, std::uint16_t v) { std::memcpy(p, &v, 2); }
inline void StoreU32(void* p, std::uint32_t v) { std::memcpy(p, &v, 4); }
inline void StoreI32(void* p, std::int32_t v) { std::memcpy(p, &v, 4); }
inline void StoreF32(void* p, float v) { std::memcpy(p, &v, 4); }

// Request ids: owner number (0-63) in the upper 6 bits, a sequence number
// 1-1023 in the lower 10. Advances the requester's counter and returns the
// new id (the caller puts it into g_ReqId). Any thread, own counter.
unsigned short MakeRequestId(short* counter, int owner);
// The owner number of an echoed request id (0-63).
inline int GetRequestIdOwner(unsigned short id) { return id >> 10; }
// Unit tags: (unitIndex + 1) * 256 + sub.
inline int MakeUnitTag(int unitIndex, int sub) { return (unitIndex + 1) * 256 + sub; }
// The unit position (tag / 256 - 1) and sub-request (tag % 256) of a tag
// taken as a signed 16-bit number (C division).
void SplitUnitTag(short tag, short* unitIndex, short* sub);
// Send class of an answer tag: 1 for 10-11, 2 for 40-99, 3 for 100-255, 0 else.
int GetTagClass(short tag);

// Fills the 10-byte request header in front of a body of len bytes.
void BuildRequestHeader(hq_request_header* out, int connectionIndex, unsigned short reqId,
                        unsigned short tag, unsigned char mode, unsigned short len);

// True when the four bytes at p are the answer magic.
inline bool IsAnswerMagic(const unsigned char* p) {
  return p[0] == 0xB1 && p[1] == 0xCB && p[2] == 0x74 && p[3] == 0x00;
}

// Server side: the body as sent, each B1 CB 74 00 doubled.
std::vector<unsigned char> StuffAnswerBody(const unsigned char* body, std::size_t len);

// Server side: one whole answer (header + stuffed body). Bodies longer than
// compressAbove bytes are compressed with zlib when that makes them shorter.
// Returns an empty vector when the body cannot be sent in one answer (longer
// than HQ_ANSWER_BUF_SIZE, or stuffed beyond 65,535 bytes).
std::vector<unsigned char> BuildAnswerFrame(unsigned short reqId, unsigned short tag, unsigned char status,
                                            const void* body, std::size_t len, std::size_t compressAbove);

// Receiver side: puts an answer's body, as collected and de-stuffed, into out
// (outSize bytes, normally HQ_ANSWER_BUF_SIZE): clears out, then copies the body
// or, with HQ_FLAG_COMPRESSED, inflates it there. Returns the unpacked length,
// or -1 when the answer does not fit out or does not inflate to exactly the
// announced length; out is then all zero. Any thread; allocates nothing.
int UnpackAnswerBody(const hq_answer_header& header, const unsigned char* body, int bodyLen,
                     unsigned char* out, int outSize);
