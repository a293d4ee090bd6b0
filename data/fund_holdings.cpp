// The fund holdings files.
#include "data/fund_holdings.h"

#include <algorithm>
#include <string>

#include "common/blowfish.h"
#include "common/globals.h"
#include "platform/core/file_util.h"

// Reads the two fund files into flat byte tables held in globals, cut to whole records and
// deciphered in place. LoadFundHoldings looks only at the funds to decide whether work remains, so
// they are read last, and after a failure there the next call reads both files again.
std::vector<std::uint8_t> g_FundHoldings;
int g_FundHoldingCount = 0;
std::vector<std::uint8_t> g_Funds;
int g_FundCount = 0;

namespace {

constexpr const char kBuiltinKey[] = "HALCYN39582640_PRVWJ";
constexpr std::size_t kMaxFileBytes = (std::size_t)64 << 20;

// The whole records of the file, deciphered; false when it cannot be read.
bool ReadTable(const char* rel, std::size_t recordSize, std::vector<std::uint8_t>* out, int* count) {
  std::string bytes;
  if (!ReadWholeFile(g_PrivatePath + rel, &bytes, kMaxFileBytes)) return false;
  const std::size_t n = bytes.size() / recordSize;
  out->assign(bytes.begin(), bytes.begin() + (std::ptrdiff_t)(n * recordSize));
  const std::string key = GetCipherKey("FundHoldings", kBuiltinKey);
  if (!key.empty() && !out->empty()) {
    const CBlowfish bf(key.data(), (short)std::min<std::size_t>(key.size(), 56));
    // Cipher blocks run across record borders: two 199-byte records give 398 bytes, of which 392
    // are deciphered and the last 6 stay as read.
    bf.Decrypt(out->data(), (unsigned)(out->size() / 8 * 8));
  }
  *count = (int)n;
  return true;
}

}  // namespace

void FreeFundHoldings() {
  g_FundHoldings.clear();
  g_FundHoldingCount = 0;
  g_Funds.clear();
  g_FundCount = 0;
}

int LoadFundHoldings() {
  if (g_FundCount > 0 || !g_Funds.empty()) return 1;
  FreeFundHoldings();
  if (!ReadTable("hq_cache\\jjhold.dat", kFundHoldingRecordSize, &g_FundHoldings, &g_FundHoldingCount)) return 0;
  if (!ReadTable("hq_cache\\jjbase.dat", kFundRecordSize, &g_Funds, &g_FundCount)) return 0;
  return 1;
}
