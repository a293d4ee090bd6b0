// The entry points of Olvane, the fast order-book feed, and the records
// exchanged with it (packed, no padding): the terminal binds the module by
// these names (shell/outside_modules) and the module implements them.
#pragma once
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
// The feed server: port, then the address (0-terminated).
struct feed_host_record {
  std::uint32_t port;
  char address[100];
};
// The program's proxy settings: on, kind (0 SOCKS4, 1 SOCKS5, 2 HTTP), port,
// address, user, password.
struct proxy_record {
  std::int32_t on;
  std::uint8_t kind;
  std::int32_t port;
  char address[100];
  char user[100];
  char password[100];
};
// The book of the ten-level form.
struct level10_book {
  std::uint8_t head[8];
  float price8;      // the day's open
  float price12;     // the day's high
  float last;
  std::uint32_t volume;   // the day's total
  float bidPrice[10];
  std::uint32_t bidVolume[10];
  float askPrice[10];
  std::uint32_t askVolume[10];
};
// The book of the five-level form.
struct level5_book {
  std::uint8_t head[8];
  float price8;
  float price12;
  float last;
  std::uint8_t reserved[4];
  float bidPrice[5];
  std::uint32_t bidVolume[5];
  float askPrice[5];
  std::uint32_t askVolume[5];
};
#pragma pack(pop)
static_assert(sizeof(feed_host_record) == 104);
static_assert(sizeof(proxy_record) == 309);
static_assert(sizeof(level10_book) == 184);
static_assert(offsetof(level10_book, last) == 16 && offsetof(level10_book, volume) == 20);
static_assert(offsetof(level10_book, bidPrice) == 24 && offsetof(level10_book, bidVolume) == 64);
static_assert(offsetof(level10_book, askPrice) == 104 && offsetof(level10_book, askVolume) == 144);
static_assert(sizeof(level5_book) == 104);
static_assert(offsetof(level5_book, bidPrice) == 24 && offsetof(level5_book, bidVolume) == 44);
static_assert(offsetof(level5_book, askPrice) == 64 && offsetof(level5_book, askVolume) == 84);

// The message the module posts to the window of FClient_Start when new data is there.
inline constexpr unsigned UM_FEED_DATA = 5099;

// How the module reaches the window: the host's message poster (safe from
// any thread), given before FClient_Start.
typedef int (*PFN_FEED_POST)(void* window, unsigned message);
typedef void (*PFN_FClient_RegisterCallBack)(PFN_FEED_POST post);
// Opens the feed towards host (through proxy) for window; the module then
// posts message to it whenever new data is there. 1 when started.
typedef int (*PFN_FClient_Start)(feed_host_record host, proxy_record proxy, void* window, unsigned message);
// Subscribes one security (replacing the one before): market, 6-character
// code, the premium-account value, the user name, 1 ten levels / 0 five.
typedef int (*PFN_FClient_SubScribleHQ)(int market, const char* code, int account, const char* user, int tenLevels,
                                         int reserved);
// Copies the newest book of the subscribed security; non-zero when it did.
typedef int (*PFN_FClient_DataACK)(int market, const char* code, level5_book* out);
typedef int (*PFN_FClient_10_DataACK)(int market, const char* code, level10_book* out);
// The text of the last failure into text (size bytes, terminated); its length.
typedef int (*PFN_FClient_GetLastErr)(char* text, int size);
// Closes the feed; nothing is posted afterwards.
typedef int (*PFN_FClient_End)(void);
