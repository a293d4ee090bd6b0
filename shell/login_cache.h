// What the trading module and the order-site library leave for the login:
// the order-site definition (login types, security methods, branches), the
// login cache clcache.dat, the caches zxcache.dat and cccache.dat, and the
// user-level cache otcache.dat that the terminal writes after a trading
// login. The caches lie in the data folder and are enciphered with Blowfish
// under fixed keys (settings roles "LoginCache", "UserLevelCache"; the built-in
// keys are kept). UI thread only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#pragma pack(push, 1)
// The order-site definition (25,816 bytes) that the order-site library fills
// from eTrade.xml. Texts are GBK.
struct order_site_definition {
  std::int16_t typeCount;             // login types, at most 100
  std::int16_t typeCodes[100];
  char typeNames[100][32];
  std::uint8_t method01[2];           // security methods 0 and 1 offered
  std::uint8_t method2;
  std::uint8_t method5;
  std::uint8_t method3;
  std::uint8_t method4;
  std::uint8_t method6;
  char methodNames[7][40];            // methods 0-6
  std::int16_t branchCount;           // at most 300
  char branchIds[300][6];
  char branchNames[300][35];
  std::uint8_t branchNoPrefix[300];   // the account takes no prefix
  char branchPrefix[300][30];
  std::uint8_t branchComboLeft;       // branch combo left of the login-type combo
  std::uint8_t codeColourMode;        // colour mode of the verification-code digits
  std::int32_t fullAccountLength;     // for padding
  std::uint8_t passwordDigitsOnly;
  std::int32_t requiredAccountLength; // types 8 and 9
  std::int32_t maxAccountLength;      // types 8 and 9
  std::uint8_t reserved1;
  char method1Hint[200];
  std::uint8_t method7;
  char method7Name[40];
  std::uint8_t reserved2[268];
};
#pragma pack(pop)
static_assert(sizeof(order_site_definition) == 25816);
static_assert(offsetof(order_site_definition, typeNames) == 202);
static_assert(offsetof(order_site_definition, method01) == 3402);
static_assert(offsetof(order_site_definition, method6) == 3408);
static_assert(offsetof(order_site_definition, branchCount) == 3689);
static_assert(offsetof(order_site_definition, branchNames) == 5491);
static_assert(offsetof(order_site_definition, branchNoPrefix) == 15991);
static_assert(offsetof(order_site_definition, branchPrefix) == 16291);
static_assert(offsetof(order_site_definition, branchComboLeft) == 25291);
static_assert(offsetof(order_site_definition, fullAccountLength) == 25293);
static_assert(offsetof(order_site_definition, passwordDigitsOnly) == 25297);
static_assert(offsetof(order_site_definition, maxAccountLength) == 25302);
static_assert(offsetof(order_site_definition, method1Hint) == 25307);
static_assert(offsetof(order_site_definition, method7) == 25507);
static_assert(offsetof(order_site_definition, method7Name) == 25508);

extern order_site_definition g_OrderSite;
// The names of the eight security methods (UTF-8) and whether method k is offered.
extern std::string g_SecurityMethodNames[8];
extern int g_SecurityMethodOffered[8];
// Set when any of the methods 1-6 is offered.
extern int g_AnySecurityMethod;

// The order-site library's reader: fills def from the broker id and the path
// of eTrade.xml; 1 on success. Installed by the shell when the library is
// there; without one the definition stays empty.
using OrderSiteDefinitionFn = int (*)(const char* brokerId, const char* path, order_site_definition* def);
void SetOrderSiteDefinitionReader(OrderSiteDefinitionFn fn);

// Reads the definition into g_OrderSite (the caller cleared it), appends the
// service types 27 and 29 when addServiceTypes and the edition offers them,
// names every unnamed type 0..29, resets the remembered login type when it is
// not below the count, and fills the security method tables.
void ReadLoginTypes(int addServiceTypes);
// The index of the first type 9, else the first type 8, else -1.
int FindShareholderLoginType();
// The default name of a login type code 0..29 (UTF-8), "" for others.
const char* DefaultLoginTypeName(int code);

// The login cache in memory (all zero when the file is not valid). Texts GBK.
struct login_cache_record {
  char text[11];
  char account[41];
  std::int32_t branch;
  std::uint8_t userLevel;
  std::uint8_t furtherFlag;
  std::uint8_t premiumRight;
  std::uint8_t fastTradeRight;
  std::uint8_t flag170;
  std::uint8_t largePane;
  std::uint8_t flag171;
  std::uint8_t flag172;
  char text2[51];
  char text3[20];
};
// 1 when clcache.dat is there, was written on this machine for this
// installation, and is younger than [UserHost] ReVerifySpan days; 0 otherwise.
int ReadLoginCache(login_cache_record* record);
// The records of zxcache.dat (16 bytes each) after its 1,024-byte header;
// records and header may be null. Returns the count, at most max.
int ReadTradeAccountCache(void* records, int max, void* header);
// The 96-byte records of cccache.dat, at most max.
int ReadCcCache(void* records, int max);
// otcache.dat: 800 bytes (the user level name, NUL-terminated, then zeros).
int ReadUserLevelCache(char* buffer800);
int WriteUserLevelCache(const char* buffer800);

// The date stamp of the machine's shell file as YYYYMMDD, 0 when it cannot be
// read; binds the login cache to this machine.
int GetShellFileDate();
// The file whose date binds the caches ("/etc/machine-id" unless set).
void SetShellFilePath(const std::string& path);

// The ciphers' keys (settings roles with the built-in keys).
std::string LoginCacheKey();
std::string UserLevelCacheKey();
std::string AccountBlockKey();
// Days from date a to date b (YYYYMMDD each); false when either is not a date.
bool DaysBetween(int a, int b, int* days);
