// The records of the fund files.
#include "common/fund_records.h"

#include <algorithm>
#include <cstring>

namespace {

// The length is bounded by the field, so a text that fills it without a closing zero does not run
// on into the next one.
std::string TextAt(const std::uint8_t* p, std::size_t off, std::size_t field) {
  const char* s = reinterpret_cast<const char*>(p + off);
  return std::string(s, strnlen(s, field));
}
// Copied bytewise because the packed offsets are not aligned for a float. The bytes are taken in
// the machine's own order, as PutFloat writes them.
float FloatAt(const std::uint8_t* p, std::size_t off) {
  float v;
  std::memcpy(&v, p + off, 4);
  return v;
}
// Relies on the record having been created full of zeros: only the text's bytes are written, at
// most 16 for the 17-byte name.
void PutText(std::string* rec, std::size_t off, std::size_t field, const std::string& text) {
  // Room for the closing zero; the rest of the field stays zero.
  std::memcpy(rec->data() + off, text.data(), std::min(text.size(), field - 1));
}
void PutFloat(std::string* rec, std::size_t off, float v) { std::memcpy(rec->data() + off, &v, 4); }

}  // namespace

bool ReadFundBase(const std::uint8_t* p, std::size_t size, fund_base* out) {
  if (!p || !out || size < kFundBaseSize) return false;
  out->code = TextAt(p, 0, 7);
  out->name = TextAt(p, 7, 17);
  out->type = (char)p[24];
  out->company = TextAt(p, 25, 41);
  out->typeText = TextAt(p, 66, 20);
  out->styleText = TextAt(p, 86, 20);
  std::memcpy(&out->date, p + 106, 4);
  out->net = FloatAt(p, 110);
  out->prevNet = FloatAt(p, 114);
  out->accNet = FloatAt(p, 118);
  out->units = FloatAt(p, 122);
  out->totalNet = FloatAt(p, 126);
  out->prevTotalNet = FloatAt(p, 130);
  out->stockRatio = FloatAt(p, 134);
  return true;
}

bool ReadFundHold(const std::uint8_t* p, std::size_t size, fund_hold* out) {
  if (!p || !out || size < kFundHoldSize) return false;
  out->code = TextAt(p, 0, 6);
  std::int16_t n;
  std::memcpy(&n, p + 6, 2);
  // The stored count may be any int16; the clamp lets callers index items with it.
  out->count = std::clamp<int>(n, 0, kFundHoldMost);
  // All ten slots are read whatever the count, so a reused record keeps no holdings from an
  // earlier read. The last slot starts at 8 + 9 * 19 = 179 and ends at 198, inside the 199 bytes.
  for (int i = 0; i < kFundHoldMost; ++i) {
    const std::size_t at = 8 + (std::size_t)i * 19;
    fund_holding& h = out->items[i];
    h.code = TextAt(p, at, 7);
    h.shares = FloatAt(p, at + 7);
    h.other = FloatAt(p, at + 11);
    h.prevShares = FloatAt(p, at + 15);
  }
  return true;
}

std::string PackFundBase(const fund_base& f) {
  std::string r(kFundBaseSize, '\0');
  PutText(&r, 0, 7, f.code);
  PutText(&r, 7, 17, f.name);
  r[24] = f.type;
  PutText(&r, 25, 41, f.company);
  PutText(&r, 66, 20, f.typeText);
  PutText(&r, 86, 20, f.styleText);
  std::memcpy(r.data() + 106, &f.date, 4);
  PutFloat(&r, 110, f.net);
  PutFloat(&r, 114, f.prevNet);
  PutFloat(&r, 118, f.accNet);
  PutFloat(&r, 122, f.units);
  PutFloat(&r, 126, f.totalNet);
  PutFloat(&r, 130, f.prevTotalNet);
  PutFloat(&r, 134, f.stockRatio);
  return r;
}

std::string PackFundHold(const fund_hold& h) {
  std::string r(kFundHoldSize, '\0');
  // The fund code has no closing zero: its six bytes run right up to the count at +6, so PutText,
  // which would keep only five, does not serve here.
  std::memcpy(r.data(), h.code.data(), std::min<std::size_t>(h.code.size(), 6));
  const std::int16_t n = (std::int16_t)std::clamp(h.count, 0, kFundHoldMost);
  std::memcpy(r.data() + 6, &n, 2);
  // Slots past the count stay zero and read back as empty codes with zero amounts.
  for (int i = 0; i < n; ++i) {
    const std::size_t at = 8 + (std::size_t)i * 19;
    PutText(&r, at, 7, h.items[i].code);
    PutFloat(&r, at + 7, h.items[i].shares);
    PutFloat(&r, at + 11, h.items[i].other);
    PutFloat(&r, at + 15, h.items[i].prevShares);
  }
  return r;
}
