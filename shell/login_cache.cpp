// The order-site definition and the login and trading caches.
#include "shell/login_cache.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "common/blowfish.h"
#include "common/globals.h"
#include "net/host_list.h"
#include "net/services/server_state.h"
#include "platform/core/file_util.h"
#include "platform/core/gbk.h"
#include "platform/core/path.h"
#include "platform/core/secret_store.h"
#include "shell/interface_options.h"
#include "shell/login_config.h"
#include "shell/user_settings.h"

// Fills the order-site tables from an installed reader and reads the login-related caches of the
// data folder. ReadLoginTypes runs the reader, bounds its counts and derives the name and offer
// tables that the rest of the shell reads from globals, so the reader has to be installed before
// that call. The cache readers take a file whole, decipher it and copy fields out, returning 0
// when it is too short. The login cache must also match the day, the installation folder and the
// shell file's date.
order_site_definition g_OrderSite;
std::string g_SecurityMethodNames[8];
int g_SecurityMethodOffered[8];
int g_AnySecurityMethod = 0;

namespace {

OrderSiteDefinitionFn g_definitionReader = nullptr;
std::string g_shellFile = "/etc/machine-id";

const char* const kTypeNames[30] = {
    "深Ａ股东", "沪Ａ股东", "深Ｂ股东", "沪Ｂ股东", "深圳国债期货", "上海国债期货", "地方柜台", "商品期货",
    "资金帐号", "客户号", "深沪合一", "创业证券委托", "三板Ａ股", "三板美元", "三板港币", "开放式基金",
    "深圳回购帐号", "上海回购帐号", "主板帐号", "三板帐号", "期货帐号", "郑州期货帐号", "上海期货帐号",
    "大连期货帐号", "客户卡号", "银行帐号", "", "客户号(行情)", "", "用户名"};
const char* const kMethodNames[8] = {"苇航SSL", "认证口令", "数字证书", "OTP验证",
                                     "UKEY验证", "矩阵卡", "手机OTP验证", "短信口令"};

// 344 is 43 Blowfish blocks of 8 bytes, so this cache deciphers without padding.
constexpr std::size_t kLoginCacheSize = 344;
constexpr std::size_t kCacheHeader = 1024;
constexpr std::size_t kMaxCacheFile = 16u << 20;

std::string DataFile(const char* name) { return g_PrivatePath + name; }

CBlowfish Cipher(const std::string& key) { return CBlowfish(key.data(), (short)key.size()); }

// Joins the bytes one by one because the cache holds its numbers at odd offsets such as 73. Bytes
// 01 02 00 00 give 513.
int Le32(const unsigned char* p) {
  std::uint32_t v = (std::uint32_t)p[0] | ((std::uint32_t)p[1] << 8) | ((std::uint32_t)p[2] << 16) |
                    ((std::uint32_t)p[3] << 24);
  return (int)v;
}

std::string Lower(std::string s) {
  for (char& ch : s)
    if (ch >= 'A' && ch <= 'Z') ch = (char)(ch - 'A' + 'a');
  return s;
}

// The local calendar day as a number: tm_year 124, tm_mon 2 and tm_mday 5 give 20240305.
int TodayYmd() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return (tm.tm_year + 1900) * 10000 + (tm.tm_mon + 1) * 100 + tm.tm_mday;
}

// Reads a whole enciphered cache file and deciphers it (rounded up to whole
// blocks, the padding zero). Empty when missing, empty or too long.
std::string ReadCipheredCache(const char* name) {
  std::string data;
  // The read limit is one byte above the cap, so a file that is too long shows itself by its size
  // instead of passing as a cut one.
  if (!ReadWholeFile(DataFile(name), &data, kMaxCacheFile + 1) || data.empty() || data.size() > kMaxCacheFile)
    return std::string();
  const std::size_t len = data.size();
  // Blowfish works on 8-byte blocks: 1,027 bytes grow to 1,032 here and are cut back after
  // deciphering, so record counts follow the file's own length.
  data.resize((len + 7) / 8 * 8, '\0');
  Cipher(LoginCacheKey()).Decrypt(data.data(), (unsigned)data.size());
  data.resize(len);
  return data;
}

}  // namespace

std::string LoginCacheKey() { return GetCipherKey("LoginCache", "mqa_plrt842wafers"); }
std::string UserLevelCacheKey() { return GetCipherKey("UserLevelCache", "qp7m_hatbox5"); }
std::string AccountBlockKey() { return GetCipherKey("AccountBlock", "mqv_hpwk_rsbd_%&!"); }

void SetOrderSiteDefinitionReader(OrderSiteDefinitionFn fn) { g_definitionReader = fn; }

const char* DefaultLoginTypeName(int code) { return (code >= 0 && code < 30) ? kTypeNames[code] : ""; }

void ReadLoginTypes(int addServiceTypes) {
  order_site_definition& d = g_OrderSite;
  if (g_definitionReader) {
    const std::string path = ResolvePath(g_HomePath + "eTrade.xml");
    g_definitionReader(g_BrokerId.c_str(), path.c_str(), &d);
  }
  // The library's counts are not trusted beyond the record's tables.
  if (d.typeCount < 0) d.typeCount = 0;
  // The loops below index typeCodes and typeNames by this count, and both have 100 entries.
  if (d.typeCount > 100) d.typeCount = 100;
  if (d.branchCount < 0) d.branchCount = 0;
  if (d.branchCount > 300) d.branchCount = 300;
  // Both service types may be added, so two entries must be free: 97 types can grow to 99.
  if (addServiceTypes && d.typeCount < 98) {
    auto append = [&](int code) {
      d.typeCodes[d.typeCount] = (std::int16_t)code;
      // The empty name lets the naming loop below give the default text.
      std::memset(d.typeNames[d.typeCount], 0, 32);
      ++d.typeCount;
    };
    if (g_InterfaceOptions.CanKHHServiceUser) append(27);
    if (g_InterfaceOptions.CanServiceUser) append(29);
  }
  for (int i = 0; i < d.typeCount; ++i) {
    d.typeNames[i][31] = 0;
    const int code = d.typeCodes[i];
    // The name table here is UTF-8, while the record's texts are GBK.
    if (!d.typeNames[i][0] && code >= 0 && code < 30) CopyGbkField(d.typeNames[i], 32, Utf8ToGbk(kTypeNames[code]));
  }
  // The remembered value is an index, not a type code. With no types at all it also becomes 0,
  // which then names no entry.
  if (g_UserSettings.Embed_LastZhType >= d.typeCount || g_UserSettings.Embed_LastZhType < 0)
    g_UserSettings.Embed_LastZhType = 0;

  for (int k = 0; k < 8; ++k) {
    // Method 7 has its name in a separate field of the record. A 40-byte name may fill its field
    // without a NUL, hence the bounded length.
    const char* field = k < 7 ? d.methodNames[k] : d.method7Name;
    std::string name(field, strnlen(field, 40));
    g_SecurityMethodNames[k] = name.empty() ? std::string(kMethodNames[k]) : GbkToUtf8(name);
  }
  // Copied one by one because the record stores method 5 ahead of 3 and 4, so its byte order is
  // not the method number.
  g_SecurityMethodOffered[0] = d.method01[0];
  g_SecurityMethodOffered[1] = d.method01[1];
  g_SecurityMethodOffered[2] = d.method2;
  g_SecurityMethodOffered[3] = d.method3;
  g_SecurityMethodOffered[4] = d.method4;
  g_SecurityMethodOffered[5] = d.method5;
  g_SecurityMethodOffered[6] = d.method6;
  g_SecurityMethodOffered[7] = d.method7;
  g_AnySecurityMethod = 0;
  // Methods 0 and 7 do not count here.
  for (int k = 1; k <= 6; ++k)
    if (g_SecurityMethodOffered[k]) g_AnySecurityMethod = 1;
}

// Two passes make type 9 win over an earlier type 8: codes 8, 9 give index 1.
int FindShareholderLoginType() {
  for (int i = 0; i < g_OrderSite.typeCount; ++i)
    if (g_OrderSite.typeCodes[i] == 9) return i;
  for (int i = 0; i < g_OrderSite.typeCount; ++i)
    if (g_OrderSite.typeCodes[i] == 8) return i;
  return -1;
}

// Counts real calendar days, so 20240228 to 20240301 gives 2. The result is negative when b is
// earlier, and *days is left alone on failure.
bool DaysBetween(int a, int b, int* days) {
  using namespace std::chrono;
  auto toDays = [](int ymd, sys_days* out) {
    year_month_day d{year(ymd / 10000), month((unsigned)(ymd / 100 % 100)), day((unsigned)(ymd % 100))};
    if (ymd <= 0 || !d.ok()) return false;
    *out = sys_days(d);
    return true;
  };
  sys_days da, db;
  if (!toDays(a, &da) || !toDays(b, &db)) return false;
  *days = (int)(db - da).count();
  return true;
}

int ReadLoginCache(login_cache_record* record) {
  if (!record) return 0;
  // Cleared first, so each refusal below leaves an all-zero record.
  std::memset(record, 0, sizeof *record);
  std::string data;
  if (!ReadWholeFile(DataFile("clcache.dat"), &data, kLoginCacheSize) || data.size() < kLoginCacheSize) return 0;
  unsigned char b[kLoginCacheSize];
  std::memcpy(b, data.data(), kLoginCacheSize);
  SecureWipe(&data);
  Cipher(LoginCacheKey()).Decrypt(b, kLoginCacheSize);
  // These bytes end the text fields; without them atoi and the folder string could run on into the
  // next field.
  for (int t : {10, 31, 72, 167, 234, 255}) b[t] = 0;

  const int shellDate = Le32(b + 73);
  const int cacheDate = Le32(b + 174);
  // The server's date counts when known, otherwise the local clock.
  const int tradeDate = g_ServerDate > 0 ? g_ServerDate : TodayYmd();
  int age = 0;
  // With a span of 80, an age of 79 days passes and 80 does not.
  const bool fresh = DaysBetween(cacheDate, tradeDate, &age) && age < g_LoginConfig.ReVerifySpan;
  const std::string home(reinterpret_cast<const char*>(b + 77));
  const bool sameHome = Lower(home) == Lower(g_HomePath);
  if (shellDate != GetShellFileDate() || !fresh || !sameHome) {
    SecureWipe(b, sizeof b);
    return 0;
  }
  // Each copy is a byte shorter than its field, so the cleared record supplies the closing NUL.
  std::memcpy(record->text, b, 10);
  record->branch = std::atoi(reinterpret_cast<const char*>(b + 11));
  std::memcpy(record->account, b + 32, 40);
  record->flag170 = b[170];
  record->flag171 = b[171];
  record->flag172 = b[172];
  record->userLevel = b[178];
  record->furtherFlag = b[180];
  record->premiumRight = b[181];
  record->fastTradeRight = b[182];
  record->largePane = b[183];
  std::memcpy(record->text2, b + 184, 50);
  std::memcpy(record->text3, b + 235, 19);
  SecureWipe(b, sizeof b);
  return 1;
}

int ReadTradeAccountCache(void* records, int max, void* header) {
  const std::string data = ReadCipheredCache("zxcache.dat");
  if (data.size() < kCacheHeader) return 0;
  // Only whole records count: 40 bytes after the header give 2. With null records the count still
  // comes back, limited by max.
  int count = (int)((data.size() - kCacheHeader) / 16);
  if (count > max) count = max < 0 ? 0 : max;
  if (records && count > 0) std::memcpy(records, data.data() + kCacheHeader, (std::size_t)count * 16);
  if (header) std::memcpy(header, data.data(), kCacheHeader);
  return count;
}

int ReadCcCache(void* records, int max) {
  const std::string data = ReadCipheredCache("cccache.dat");
  if (data.size() < kCacheHeader) return 0;
  int count = (int)((data.size() - kCacheHeader) / 96);
  if (count > max) count = max < 0 ? 0 : max;
  if (records && count > 0) std::memcpy(records, data.data() + kCacheHeader, (std::size_t)count * 96);
  return count;
}

// The buffer must hold 800 bytes. It is zeroed before reading, so a missing or short file leaves
// an empty name.
int ReadUserLevelCache(char* buffer800) {
  if (!buffer800) return 0;
  std::memset(buffer800, 0, 800);
  std::string data;
  if (!ReadWholeFile(DataFile("otcache.dat"), &data, 800) || data.size() < 800) return 0;
  std::memcpy(buffer800, data.data(), 800);
  Cipher(UserLevelCacheKey()).Decrypt(buffer800, 800);
  buffer800[799] = 0;
  return 1;
}

int WriteUserLevelCache(const char* buffer800) {
  if (!buffer800) return 0;
  // Enciphers a copy, so the caller's text stays readable.
  std::vector<char> b(buffer800, buffer800 + 800);
  Cipher(UserLevelCacheKey()).Encrypt(b.data(), 800);
  return WriteFileAtomic(DataFile("otcache.dat"), std::string_view(b.data(), b.size())) ? 1 : 0;
}

void SetShellFilePath(const std::string& path) { g_shellFile = path; }

// Uses the file's modification time as a local date; when that day changes, ReadLoginCache refuses
// the stored login.
int GetShellFileDate() {
  struct stat st {};
  if (g_shellFile.empty() || ::stat(ResolvePath(g_shellFile).c_str(), &st) != 0) return 0;
  std::tm tm{};
  std::time_t t = st.st_mtime;
  if (!localtime_r(&t, &tm)) return 0;
  return (tm.tm_year + 1900) * 10000 + (tm.tm_mon + 1) * 100 + tm.tm_mday;
}
