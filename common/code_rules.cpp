// Security code rules of the two exchanges (see code_rules.h).
#include "common/code_rules.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "common/trading_time.h"
#include "net/services/ds_tables.h"
#include "net/services/server_state.h"
#include "common/state/shell_state.h"

// Sorts securities into classes by market and code prefix, and builds on that class the rules for
// decimals, volume units, price limits and warrant figures. Quotes, related securities and stock
// lists come through function pointers held in the one object returned here. Each pointer is
// tested before use, and a rule without its hook gives a fallback answer. Most rules take a
// security record and accept null. GetPriceDecimals can also write to the record it looks up, so
// it is more than a query.
CodeRulesData& CodeRuleData() {
  static CodeRulesData data;
  return data;
}

namespace {

// strncmp(code, prefix, strlen(prefix)) == 0, compared in line: the rules
// test a few prefixes of every code of a pass over the market.
inline bool Starts(const char* code, const char* prefix) {
  if (!code) return false;
  // A code shorter than the prefix fails at its NUL, so the scan does not run past its end.
  for (; *prefix; ++prefix, ++code)
    if (*code != *prefix) return false;
  return true;
}

// atol of a code: leading blanks, an optional sign, then digits.
long CodeValue(const char* code) {
  if (!code) return 0;
  const char* p = code;
  while (*p == ' ' || *p == '\t') ++p;
  bool neg = false;
  if (*p == '+' || *p == '-') neg = (*p++ == '-');
  long v = 0;
  for (int n = 0; *p >= '0' && *p <= '9' && n < 18; ++p, ++n) v = v * 10 + (*p - '0');
  return neg ? -v : v;
}

bool IsHomeMarket(int market) { return market == 0 || market == 1; }

// The truncation of x + 0.501 used by the price-limit arithmetic.
double Round501(double x) { return (double)(long long)(x + 0.501); }

// ⌊q × (p + ⌊p × q × r⌉ ÷ q)⌉ ÷ q
double UpLimit(double p, double q, double r) { return Round501(q * (p + Round501(p * q * r) / q)) / q; }
// With p 10.05, q 100 and r 0.1 the product is 904.5, which becomes 905 and gives 9.05. UpLimit
// rounds the rise to 101 ticks first and gives 11.06.
double DownLimit(double p, double q, double r) { return Round501(p * q * (1.0 - r)) / q; }

// Shanghai codes of the fixed ETF list.
const char* const kShEtfCodes[] = {"510050", "510180", "510880", "510060", "510010"};

bool IsShEtfListCode(const security_record* s) {
  if (!s || s->market != 1) return false;
  for (const char* c : kShEtfCodes)
    if (std::strncmp(s->code, c, 7) == 0) return true;
  return false;
}

int LocalInstrumentCount() {
  auto f = CodeRuleData().localInstrumentCount;
  // Without the hook the count is -1, which fails the "at least 1" test in SzLocalPrefix.
  return f ? f() : -1;
}

int SzLocalPrefix(const security_record* s, const char* prefix) {
  if (!s || LocalInstrumentCount() < 1 || s->market != 0) return 0;
  return Starts(s->code, prefix) ? 1 : 0;
}

// Clears q before asking for the quote, so a caller that ignores the result reads zeros and not
// leftovers.
bool GetQuoteOf(const security_record* s, quote_record* q) {
  auto f = CodeRuleData().getQuote;
  *q = quote_record{};
  return s && f && f(s, q);
}

int Related(const security_record* s, security_record** out, int max) {
  auto f = CodeRuleData().relatedSecurities;
  if (!s || !f) return 0;
  int n = f(s, out, max);
  // Callers index their array up to this count, so it is kept between 0 and max.
  return n < 0 ? 0 : (n > max ? max : n);
}

constexpr int kMaxRelated = 100;

}  // namespace

int GetSecurityClass(int market, const char* code) {
  if (!code) return kClassOther;
  if (market == 0) {
    // Longer prefixes must come before the shorter ones that contain them: "002415" would
    // otherwise be taken by "00". The single-digit tests catch what is left of their group.
    if (Starts(code, "002")) return kClassSzSme;
    if (Starts(code, "00")) return kClassSzAShare;
    if (Starts(code, "03") || Starts(code, "08")) return kClassSzWarrant;
    if (Starts(code, "0")) return kClassOther;
    if (Starts(code, "10")) return kClassSzGovBond;
    if (Starts(code, "11")) return kClassSzCorpBond;
    if (Starts(code, "12")) return kClassSzConvBond;
    if (Starts(code, "13")) return kClassSzRepo;
    if (Starts(code, "15") || Starts(code, "16")) return kClassSzListedFund;
    if (Starts(code, "17") || Starts(code, "18")) return kClassSzClosedFund;
    if (Starts(code, "1")) return kClassOther;
    if (Starts(code, "2")) return kClassSzBShare;
    if (Starts(code, "30")) return kClassSzChiNext;
    if (Starts(code, "4")) return kClassThirdBoard;
    return kClassOther;
  }
  if (market == 1) {
    // The number decides here: "010107" has the value 10107 and counts as a government bond, while
    // "000001" has the value 1 and does not.
    if (Starts(code, "0")) return CodeValue(code) > 30 ? kClassShGovBond : kClassShOther;
    if (Starts(code, "12") || Starts(code, "13")) return kClassShCorpBond;
    if (Starts(code, "1")) return kClassShOtherBond;
    if (Starts(code, "2")) return kClassShRepo;
    if (Starts(code, "58")) return kClassShWarrant;
    if (Starts(code, "5")) return kClassShFund;
    if (Starts(code, "6")) return kClassShAShare;
    if (Starts(code, "75") || Starts(code, "77")) return kClassShGovBond;
    if (Starts(code, "7")) return kClassShOther;
    if (Starts(code, "900")) return kClassShBShare;
    return kClassShOther;
  }
  return kClassOther;
}

int IsIndexCode(const char* code, int market) {
  if (!code || !IsHomeMarket(market)) return 0;
  // The server option selects between two sets of index rules; Shenzhen codes starting with "39"
  // are indexes under both.
  if (!g_ServerOption80) {
    if (Starts(code, "83") || Starts(code, "88")) return 1;
    if (market == 1) {
      long v = CodeValue(code);
      // Leading zeros vanish in the value, so "000001" passes as 1, "000300" as 300 and "000905"
      // as 905, while "600000" fails.
      return (v > 999000 || v < 30 || v == 300 || (v >= 900 && v <= 999)) ? 1 : 0;
    }
    return Starts(code, "39") ? 1 : 0;
  }
  if (market == 1) {
    long v = CodeValue(code);
    return (Starts(code, "8") || v >= 990000 || v <= 999) ? 1 : 0;
  }
  return Starts(code, "39") ? 1 : 0;
}

int IsIndexSecurity(const security_record* s) { return s ? IsIndexCode(s->code, s->market) : 0; }

int IsIndexOrStockType(int market, const char* code) {
  // An index answers 1 before its class is looked at; the class ranges below decide only for other
  // codes.
  if (IsIndexCode(code, market)) return 1;
  int c = GetSecurityClass(market, code);
  if ((c >= 1 && c <= 5) || (c >= 12 && c <= 16)) return 0;
  return 1;
}

int HasCodePrefix887(const char* code) { return Starts(code, "887") ? 1 : 0; }
int IsSzPrefix393(const security_record* s) { return SzLocalPrefix(s, "393"); }
int IsSzPrefix397(const security_record* s) { return SzLocalPrefix(s, "397"); }
int IsSzPrefix394(const security_record* s) { return SzLocalPrefix(s, "394"); }
int IsSzSpecialIndex(const security_record* s) {
  return (IsSzPrefix393(s) || IsSzPrefix397(s) || IsSzPrefix394(s)) ? 1 : 0;
}

int AllowsVolumeDisplay(const security_record* s) {
  // A null security counts as no index, so it gets 1 here.
  return (g_ServerOption80 || !IsIndexSecurity(s)) ? 1 : 0;
}

int IsSameStockKey(const char* key, const char* code, int market) {
  if (!key || !code) return 0;
  // Byte 0 of the key holds the market and the code starts at byte 1. For markets other than 0 and
  // 1 the market byte is not compared.
  if (std::strncmp(key + 1, code, 15) != 0) return 0;
  if (IsHomeMarket(market) && (std::uint8_t)key[0] != (std::uint8_t)market) return 0;
  return 1;
}

int IsSameStock(std::uint32_t key1, int market1, std::uint32_t key2, int market2) {
  if (key1 != key2) return 0;
  // One home market is enough to require equal market numbers. Two other markets match on the key
  // alone, even when their numbers differ.
  if ((IsHomeMarket(market1) || IsHomeMarket(market2)) && market1 != market2) return 0;
  return 1;
}

int GetPriceDecimals(security_record* s) {
  if (!s) return 0;
  // These codes take their decimals from the code bound to them. Without a bound code the general
  // rules below apply.
  if (s->market == 0 && Starts(s->code, "394")) {
    auto f = CodeRuleData().delistedBoundCode;
    if (const char* bound = f ? f(s->code) : nullptr)
      return (Starts(bound, "58") || Starts(bound, "03") || Starts(bound, "900")) ? 3 : 2;
  }
  if (IsHomeMarket(s->market) || s->position < 10000) {
    // The index test comes first, so an index has 2 decimals even when its code would match a
    // three-decimal prefix below.
    if (IsIndexSecurity(s)) return 2;
    const char* c = s->code;
    // The 999000 bound keeps high index-like numbers out of the three-decimal group of codes
    // starting with 9.
    if (s->market == 1 && ((c[0] == '9' && CodeValue(c) < 999000) || c[0] == '2')) return 3;
    if (s->market == 0 && Starts(c, "131")) return 3;
    static const char* const three[] = {"42", "15", "16", "17", "18", "5", "03", "08"};
    for (const char* p : three)
      if (Starts(c, p)) return 3;
    return 2;
  }
  auto f = CodeRuleData().findDsStock;
  security_record* r = f ? f(s->market, s->code) : nullptr;
  if (!r) return 0;
  if (r->category == 5) return 2;
  if (r->category == 2 && r->prev_close > 4000.f) return 0;
  // The order lets one call step down twice: 3 decimals at a price of 12000 become 2 and then 1.
  // The lower count is stored in the record, so it stays for later readers.
  if (r->ds_decimals == 3 && r->prev_close > 999.999f) r->ds_decimals = 2;
  if (r->ds_decimals == 2 && r->prev_close > 9999.99f) r->ds_decimals = 1;
  return r->ds_decimals;
}

int VolumeIsInLots(int securityClass, int periodCode) {
  bool longPeriod = periodCode == 5 || periodCode == 6 || periodCode == 9 || periodCode == 10 || periodCode == 11;
  if (!longPeriod) return 0;
  // Warrants count in the larger unit for these periods even when the global setting is off.
  return (g_VolumeInLots || securityClass == kClassSzWarrant || securityClass == kClassShWarrant) ? 1 : 0;
}

float CalcTurnoverRate(const security_record* s, double volume, float floatShares, int periodCode) {
  // Written as a negated comparison so that NaN is turned away along with zero and negative
  // values.
  if (!s || !(floatShares > 0.f)) return 0.f;
  int c = GetSecurityClass(s->market, s->code);
  // A volume of 50000 with neither special case and floatShares 1000 gives 5,000,000 / 10,000,000
  // = 0.5.
  double v = volume * ((c == kClassSzWarrant || c == kClassShWarrant) ? 100.0 : 1.0) *
             (VolumeIsInLots(c, periodCode) ? 10000.0 : 100.0);
  return (float)(v / ((double)floatShares * 10000.0));
}

float GetAveragePrice(const security_record* s, const quote_record* q) {
  if (!s || !q || !IsHomeMarket(s->market)) return 0.001f;
  float avg = q->prev_close;
  if (IsIndexSecurity(s)) {
    if (q->ask_price[2] > 0.01f) avg = q->ask_price[2];
    // The later test wins: index_average, when present, replaces the value from ask_price[2], and
    // prev_close remains if both are empty.
    if (q->index_average >= 0.01f) avg = q->index_average;
    return avg;
  }
  if (q->volume > 0 && q->amount >= 0.001f) {
    // Seven bits of flags, from bit 6 up, add the part below a whole unit. With volume_unit 100,
    // volume 50 and 20 in those bits the divisor is 5020, so an amount of 50200 averages 10.
    double denom = (double)s->volume_unit * (double)q->volume + (double)((q->flags >> 6) & 0x7F);
    if (denom > 0) avg = (float)(q->amount / denom);
  }
  // These codes report the last price, whatever average was worked out above.
  if ((s->market == 0 && Starts(s->code, "13")) || (s->market == 1 && s->code[0] == '2')) return q->last;
  return avg;
}

namespace {
double ScaleFactor(const security_record* s, int kind) {
  // Category 4 is tested first, so it overrides kind 5.
  if ((s && s->category == 4) || kind == 4) return 10000.0;
  if (kind == 5) return 100000.0;
  return 1000.0;
}
}  // namespace

double ScaleToPrice(const security_record* s, std::int32_t scaled, int kind) {
  return (double)scaled / ScaleFactor(s, kind);
}

std::int32_t PriceToScaled(const security_record* s, double price, int kind) {
  // Adding 0.5 before the cast rounds a positive price to the nearest step: 12.3456 at factor 1000
  // becomes 12346.
  return (std::int32_t)(price * ScaleFactor(s, kind) + 0.5);
}

int IsHighlightVolume(std::int64_t volume, const security_record* s) {
  if (!s) return 0;
  int c = GetSecurityClass(s->market, s->code);
  bool stock = c == 0 || c == 7 || c == 8 || c == 9 || c == 11 || c == 18;
  return (stock && volume >= g_HighlightVolume) ? 1 : 0;
}

// Returns 0 where no limit applies. The checks run from the name to the class, so a name that
// calls for 5% takes precedence over the rules of its class.
float CalcLimitPrice(security_record* s, float prevClose, int up) {
  if (!s) return 0.f;
  if (s->name[0] == 'N') return 0.f;
  const double q = GetPriceDecimals(s) == 3 ? 1000.0 : 100.0;
  const double p = prevClose;
  const int c = GetSecurityClass(s->market, s->code);
  char name[sizeof s->name + 1];
  // The name field may fill its array without a NUL, and strstr needs one, so the copy has a byte
  // to spare.
  std::memcpy(name, s->name, sizeof s->name);
  name[sizeof s->name] = 0;
  if (std::strstr(name, "ST") || name[0] == 'S' || c == kClassThirdBoard)
    return (float)(up ? UpLimit(p, q, 0.05) : DownLimit(p, q, 0.05));
  if ((c >= 2 && c <= 5) || (c >= 13 && c <= 16)) return 0.f;
  if (c == kClassSzChiNext) {
    double r = 0.1;
    float ratio = 0.f;
    auto f = CodeRuleData().chiNextRatio;
    // The hook can replace the 10% default. A ratio it reports as practically zero means no limit,
    // while a hook that returns false leaves 10% in force.
    if (f && f(&ratio)) {
      if (ratio < 0.0001f) return 0.f;
      r = ratio;
    }
    return (float)(up ? UpLimit(p, q, r) : DownLimit(p, q, r));
  }
  if (c == kClassSzWarrant || c == kClassShWarrant) {
    double k = s->finance[10];
    // An absent conversion ratio counts as 1, which also keeps the products below from collapsing
    // to zero.
    if (k < 0.0001) k = 1.0;
    const double w = s->prev_close;
    double result = 0.0;
    security_record* rel[kMaxRelated];
    int n = Related(s, rel, kMaxRelated);
    for (int i = 0; i < n; ++i) {
      security_record* u = rel[i];
      if (!u) continue;
      const double v = u->prev_close;
      if (v < 0.0001 || w < 0.0001) continue;
      int uc = GetSecurityClass(u->market, u->code);
      if (uc == kClassShAShare) {
        // The underlying's permitted move is scaled by k and 1.25 and added to the warrant's own
        // close. With v 10, k 1 and w 2, a limit of 11 gives 3.25 up, and 9 gives 0.75 down. The
        // inner call is for an A share, so it cannot reach this branch again.
        double x = up ? (CalcLimitPrice(u, (float)v, 1) - v) * k * 1.25 + w
                      : w - (v - CalcLimitPrice(u, (float)v, 0)) * k * 1.25;
        result = (double)(long long)(x * 1000.0 + 0.51) * 0.001;
        if (result < 0.0001) result = 0.0;
      } else if (uc == kClassSzAShare || uc == kClassSzSme || uc == kClassSzChiNext) {
        double x;
        if (up) {
          // This limit is worked out in thousandths: 10.05 gives 11.055, where CalcLimitPrice with
          // two decimals would give 11.06.
          double L = Round501((Round501(v * 100.0) * 0.001 + v) * 1000.0) * 0.001;
          x = (L - v) * k * 1.25 + w;
        } else {
          double L = Round501(v * 900.0) * 0.001;
          x = w - (v - L) * k * 1.25;
        }
        result = (double)(long long)(x * 1000.0 + 0.51) * 0.001;
        if (result < 0.0001) result = 0.001;
      }
    }
    // Low-priced Shenzhen warrants replace the result above with a percentage of their own price.
    // At 0.05 the ratio is 0.2 and the upper limit is 0.06.
    if (c == kClassSzWarrant && up && s->prev_close > 0.0001f && s->prev_close < 1.0f) {
      double sr = s->prev_close < 0.01f ? 0.5 : (s->prev_close < 0.1f ? 0.2 : 0.1);
      result = UpLimit(p, q, sr);
    }
    return (float)result;
  }
  return (float)(up ? UpLimit(p, q, 0.1) : DownLimit(p, q, 0.1));
}

int WarrantKind(const security_record* s) {
  if (!s) return 0;
  std::size_t len = strnlen(s->name, sizeof s->name);
  if (len < 3) return 0;
  // A P in either of the last two places marks -1, so one character may follow it. Names under
  // three bytes give 0, which stops CalcWarrantValues.
  if (s->name[len - 1] == 'P' || s->name[len - 2] == 'P') return -1;
  return 1;
}

security_record* GetWarrantUnderlying(const security_record* s) {
  if (!s) return nullptr;
  int c = GetSecurityClass(s->market, s->code);
  if (c != kClassSzWarrant && c != kClassShWarrant) return nullptr;
  security_record* rel[kMaxRelated];
  int n = Related(s, rel, kMaxRelated);
  for (int i = 0; i < n; ++i) {
    if (!rel[i]) continue;
    int uc = GetSecurityClass(rel[i]->market, rel[i]->code);
    // The first related security of an accepted class is the answer, so the order given by the
    // hook matters.
    if (uc == 0 || uc == 8 || uc == 9 || uc == 11) return rel[i];
  }
  return nullptr;
}

void CalcWarrantValues(const security_record* warrant, const quote_record* q, float* leverage,
                       float* intrinsic, float* premiumPercent) {
  // The outputs are cleared first, so each early return leaves zeros, and any of the three
  // pointers may be null.
  if (leverage) *leverage = 0.f;
  if (intrinsic) *intrinsic = 0.f;
  if (premiumPercent) *premiumPercent = 0.f;
  if (!warrant || !q) return;
  const double strike = warrant->finance[28];
  if (strike < 0.0001) return;
  const int kind = WarrantKind(warrant);
  if (kind == 0) return;
  security_record* u = GetWarrantUnderlying(warrant);
  if (!u) return;
  quote_record uq;
  // The previous close stands in when the underlying has no quote or has not traded yet.
  double S = (GetQuoteOf(u, &uq) && uq.last >= 0.0001f) ? uq.last : u->prev_close;
  double P = q->last >= 0.0001f ? q->last : q->prev_close;
  double k = warrant->finance[10];
  if (k < 0.0001) k = 1.0;
  // With S 10, P 2 and k 0.5, one full share costs 4 through warrants, so the leverage is 2.5.
  if (P > 0.0001 && leverage) *leverage = (float)(S / (P / k));
  const bool prem = P > 0.0001 && S > 0.0001;
  if (kind > 0) {
    if (intrinsic) *intrinsic = (float)((S - strike) * k);
    // With the same figures and a strike of 8, (4 + 8) / 10 - 1 gives a premium of 20%, and the
    // intrinsic value is 1.
    if (prem && premiumPercent) *premiumPercent = (float)(((P / k + strike) / S - 1.0) * 100.0);
  } else {
    if (intrinsic) *intrinsic = (float)((strike - S) * k);
    // A strike of 12 gives 1 - (12 - 4) / 10, again 20%.
    if (prem && premiumPercent) *premiumPercent = (float)((1.0 - (strike - P / k) / S) * 100.0);
  }
}

int FindSameIssueSecurity(char* codeOut, int* marketOut, const security_record* s, int market) {
  if (!s) return 0;
  // The class is taken from the market argument, not from s->market, so the two should agree.
  int c = GetSecurityClass(market, s->code);
  if (c != kClassSzBShare && c != kClassShBShare) return 0;
  // A B share without its total shares would match every A share lacking them.
  if (!(s->finance[0] > 0.0001f)) return 0;
  auto list = CodeRuleData().stockListOfType;
  auto byIndex = CodeRuleData().getStockByIndex;
  if (!list || !byIndex) return 0;
  std::vector<std::int16_t> nums(12000);
  int n = list(6, nums.data(), (int)nums.size());
  if (n > (int)nums.size()) n = (int)nums.size();
  for (int i = 0; i < n; ++i) {
    const security_record* a = byIndex(nums[i]);
    if (!a) continue;
    int ac = GetSecurityClass(a->market, a->code);
    if (ac == kClassSzBShare || ac == kClassShBShare) continue;
    // Two shares are paired by nearly equal finance[0], and the first match in list order is
    // returned.
    if (std::fabs(a->finance[0] - s->finance[0]) < 1.0f) {
      if (codeOut) {
        // At most sizeof a->code - 1 characters are copied and a NUL added, so codeOut needs room
        // for a whole code field.
        std::size_t len = strnlen(a->code, sizeof a->code - 1);
        std::memcpy(codeOut, a->code, len);
        codeOut[len] = 0;
      }
      if (marketOut) *marketOut = a->market;
      return 1;
    }
  }
  return 0;
}

int GetMainIndexNo(int stockNumber) {
  auto byIndex = CodeRuleData().getStockByIndex;
  auto find = CodeRuleData().findIndex;
  const security_record* s = byIndex ? byIndex(stockNumber) : nullptr;
  if (!s || !find) return -1;
  if (s->market == 0) return find("399001", 0);
  if (s->position >= 10000 && s->category == 2) return find("HSI", 27);
  return find("999999", 1);
}

const char* MarketPrefix(int market) {
  if (market == 0) return "sz";
  if (market == 1) return "sh";
  return "ds";
}

int DaysSinceListing(int stockNumber) {
  auto byIndex = CodeRuleData().getStockByIndex;
  const security_record* s = byIndex ? byIndex(stockNumber) : nullptr;
  if (!s) return 0;
  int d = DaysBetween(g_ServerDate, s->listing_date);
  // A negative day count is reported as 0.
  return d < 0 ? 0 : d;
}

int IsLevel2Enabled() { return (g_ServerL2Granted && (g_L2PermSh || g_L2PermSz)) ? 1 : 0; }
int IsLevel2WithExtras() { return (IsLevel2Enabled() && g_L2ExtraFlag) ? 1 : 0; }

int HasLevel2Data(const security_record* s) {
  // Indexes are excluded even when the permission for their market is held.
  if (!s || !IsLevel2Enabled() || IsIndexSecurity(s)) return 0;
  if (s->market == 0) return g_L2PermSz ? 1 : 0;
  if (s->market == 1) return g_L2PermSh ? 1 : 0;
  return 0;
}

int HasHkLevel2Data(const security_record* s) {
  if (!s || !g_HkL2Perm || s->category != 2) return 0;
  return IsDsFhMarket(s) ? 0 : 1;
}

int HasTopInfoItems() { return (g_TopInfoSwitch && g_TopInfoItemCount > 0) ? 1 : 0; }
int HasInfoMineItems() { return (g_InfoMineFeature && g_InfoMineSwitch && g_InfoMineItemCount > 0) ? 1 : 0; }

int IsEtfCode(const security_record* s) {
  if (!s || !g_EtfFeature) return 0;
  if (s->market == 0 && Starts(s->code, "1599")) return 1;
  return IsShEtfListCode(s) ? 1 : 0;
}

int IsEtfOrLofCode(const security_record* s) {
  if (!s || !g_EtfFeature) return 0;
  if (s->market == 0 && (Starts(s->code, "1599") || Starts(s->code, "16"))) {
    quote_record q;
    // The result is ignored on purpose of the cleared record: without a quote prev_close is 0, and
    // the code is accepted.
    GetQuoteOf(s, &q);
    return q.prev_close > 10.f ? 0 : 1;
  }
  return IsShEtfListCode(s) ? 1 : 0;
}

int IsFundCodeForEtf(const security_record* s) {
  if (!s || !g_EtfFeature) return 0;
  if (s->market == 0 && (Starts(s->code, "1599") || Starts(s->code, "16"))) return 1;
  if (IsShEtfListCode(s)) return 1;
  int c = GetSecurityClass(s->market, s->code);
  // Government bonds of both markets are accepted here in addition to the fund codes.
  return (c == kClassSzGovBond || c == kClassShGovBond) ? 1 : 0;
}

int ListSecuritiesByClass(std::uint32_t selector, std::int16_t* out, int maxOut) {
  if (!out || maxOut <= 0) return 0;
  int kind = (int)(selector & 0xFFFF);
  // The high half is read as signed, so a negative sub reaches the hook as such.
  int sub = (int)(std::int16_t)(selector >> 16);
  const CodeRulesData& d = CodeRuleData();
  int n = 0;
  if (kind == 0) {
    if (d.stockListOfType) n = d.stockListOfType(sub, out, maxOut);
  } else if (kind >= 1 && kind <= 5) {
    // The kind picks the start of a sector range: selector 0x00030002 has kind 2 and sub 3, so it
    // asks for sector 503.
    static const int base[] = {0, 400, 500, 600, 700, 0};
    if (d.stockListOfSector) n = d.stockListOfSector(base[kind] + sub, out, maxOut);
  }
  if (n < 0) n = 0;
  return n > maxOut ? maxOut : n;
}

int CollectSecurities(const void* selectors, int n, std::int16_t* out, int maxOut) {
  if (!selectors || !out || n <= 0 || maxOut <= 0) return 0;
  std::vector<std::int16_t> part(6000);
  // One mark for each 16-bit number. A security named by several selectors is kept once, at its
  // first place.
  std::vector<unsigned char> seen(65536, 0);
  int count = 0;
  const unsigned char* p = static_cast<const unsigned char*>(selectors);
  for (int i = 0; i < n; ++i) {
    std::uint32_t sel;
    // Entries are 14 bytes apart with the selector in the first four; memcpy is needed because
    // such a stride leaves some of them unaligned.
    std::memcpy(&sel, p + (std::size_t)i * 14, 4);
    int m = ListSecuritiesByClass(sel, part.data(), (int)part.size());
    for (int j = 0; j < m && count < maxOut; ++j) {
      std::uint16_t key = (std::uint16_t)part[j];
      if (seen[key]) continue;
      seen[key] = 1;
      out[count++] = part[j];
    }
  }
  return count;
}
