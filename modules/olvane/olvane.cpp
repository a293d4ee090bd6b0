// Olvane: the fast order-book feed. FClient_Start opens a reader thread
// towards the feed server; while a security is subscribed the thread asks for
// its book a few times a second and posts the window's message whenever the
// book changed. The window fetches the newest book with the acknowledge
// calls. The wire: the quote framing on a connection of its own (request
// header kind 0, mode 0, no login), request 1396 {code, market, 6-character
// code, levels}, answer the 184-byte book.
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "modules/olvane/olvane_api.h"

// Runs one reader thread that polls for the subscribed book and keeps the newest answer in
// g_state, where the exported calls meet it under the lock. Network traffic and the window's
// message happen without that lock. The post function is registered first, then comes
// FClient_Start and after it a subscription, since Start clears the last one. The window answers a
// message with an acknowledge call, which copies the book out. A serial number ties each book to
// the subscription it was asked for.
#define OLVANE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The pause between two requests; a new subscription or Stop cuts it short.
constexpr int kPollMs = 300;
constexpr std::uint16_t kBookRequest = 1396;

// lock guards the fields below it, except that Stop joins reader without it. FClient_Start and
// FClient_End therefore must not run at the same time on two threads.
struct feed_state {
  std::mutex lock;
  std::condition_variable wake;
  std::thread reader;
  bool running = false;
  bool stopping = false;
  std::string host;
  int port = 0;
  void* window = nullptr;
  unsigned message = UM_FEED_DATA;
  // The subscription and its newest book.
  int market = -1;
  char code[7] = {};
  int tenLevels = 1;
  int serial = 0;   // counts subscriptions: a book of an older one is dropped
  level10_book book{};
  bool haveBook = false;
  std::string lastError;
};
// Defined before the guard below, so that it is destroyed after it.
feed_state g_state;
feed_state& State() { return g_state; }
// The reader uses this without the lock, so it has to be registered before FClient_Start.
PFN_FEED_POST g_post = nullptr;

// Takes the lock itself, so it must not be called with the lock held: one thread can't lock a
// std::mutex twice. FClient_Start writes lastError directly for that reason.
void SetError(const std::string& e) {
  std::lock_guard<std::mutex> lk(State().lock);
  State().lastError = e;
}

// Tries the resolved addresses in turn and returns the first socket that connects, or -1. The
// two-second limits keep a silent server from blocking the reader for good; on Linux the send
// limit covers connect too.
int Connect(const std::string& host, int port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* res = nullptr;
  if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &res) != 0 || !res) return -1;
  int fd = -1;
  for (addrinfo* a = res; a; a = a->ai_next) {
    fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    timeval tv{2, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    if (connect(fd, a->ai_addr, a->ai_addrlen) == 0) break;
    close(fd);
    fd = -1;
  }
  freeaddrinfo(res);
  if (fd >= 0) {
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  }
  return fd;
}

bool WriteAll(int fd, const unsigned char* p, std::size_t n) {
  while (n > 0) {
    // MSG_NOSIGNAL turns a connection closed by the server into an error return instead of a
    // SIGPIPE, which by default ends the process.
    const ssize_t w = send(fd, p, n, MSG_NOSIGNAL);
    if (w <= 0) return false;
    p += w;
    n -= (std::size_t)w;
  }
  return true;
}
// False on a closed connection, an error or a timeout, possibly with some bytes already read, so
// the caller has to drop the connection.
bool ReadAll(int fd, unsigned char* p, std::size_t n) {
  while (n > 0) {
    const ssize_t r = recv(fd, p, n, 0);
    if (r <= 0) return false;
    p += r;
    n -= (std::size_t)r;
  }
  return true;
}

std::uint16_t U16(const unsigned char* p) { return (std::uint16_t)(p[0] | (p[1] << 8)); }

// One book of the server: the answer's body (de-stuffed, inflated) of
// exactly 184 bytes. False on a broken or unexpected answer.
bool AskBook(int fd, int market, const char* code, int levels, level10_book* out) {
  unsigned char req[10 + 10] = {};
  req[0] = 0;                  // a reader of its own
  req[5] = 0;                  // mode 0
  req[6] = 10; req[8] = 10;    // body length twice
  // 1396 is 0x0574, so 0x74 goes first and 0x05 after it.
  req[10] = (unsigned char)(kBookRequest & 0xFF);
  req[11] = (unsigned char)(kBookRequest >> 8);
  req[12] = (unsigned char)market;
  std::memcpy(req + 13, code, 6);
  req[19] = (unsigned char)levels;
  if (!WriteAll(fd, req, sizeof req)) return false;
  unsigned char head[16];
  if (!ReadAll(fd, head, sizeof head)) return false;
  if (!(head[0] == 0xB1 && head[1] == 0xCB && head[2] == 0x74 && head[3] == 0x00)) return false;
  const std::uint16_t packed = U16(head + 12), unpacked = U16(head + 14);
  // Bounds the buffer before it is made and refuses an answer that doesn't announce exactly one
  // book.
  if (packed == 0 || packed > 4096 || unpacked != sizeof(level10_book)) return false;
  std::vector<unsigned char> raw(packed);
  if (!ReadAll(fd, raw.data(), raw.size())) return false;
  // The magic inside a body is sent twice.
  std::vector<unsigned char> body;
  for (std::size_t i = 0; i < raw.size();) {
    // The eight bytes B1 CB 74 00 B1 CB 74 00 become four; a magic that isn't doubled is copied
    // byte by byte as it stands.
    const bool magic = i + 8 <= raw.size() && raw[i] == 0xB1 && raw[i + 1] == 0xCB && raw[i + 2] == 0x74 &&
                       raw[i + 3] == 0 && std::memcmp(&raw[i], &raw[i + 4], 4) == 0;
    if (magic) {
      body.insert(body.end(), raw.begin() + (long)i, raw.begin() + (long)i + 4);
      i += 8;
    } else {
      body.push_back(raw[i++]);
    }
  }
  unsigned char plain[sizeof(level10_book)];
  // This bit marks a compressed body, which has to inflate to exactly one book.
  if (head[4] & 0x10) {
    uLongf len = sizeof plain;
    if (uncompress(plain, &len, body.data(), (uLong)body.size()) != Z_OK || len != sizeof plain) return false;
  } else {
    if (body.size() != sizeof plain) return false;
    std::memcpy(plain, body.data(), sizeof plain);
  }
  // out is written only here, so a failed answer leaves it untouched.
  std::memcpy(out, plain, sizeof plain);
  return true;
}

// Each round copies the subscription under the lock, asks the server without it and locks again to
// store the book, so a slow server doesn't hold up the window's calls.
void ReaderLoop() {
  feed_state& s = State();
  int fd = -1;
  level10_book lastPosted{};
  // Serials start at 1, so -1 matches none and the first book is posted even if it equals the
  // zeroed lastPosted.
  int lastSerial = -1;
  for (;;) {
    std::string host;
    int port = 0, market = -1, levels = 10, serial = 0;
    char code[7] = {};
    {
      std::unique_lock<std::mutex> lk(s.lock);
      if (s.stopping) break;
      host = s.host;
      port = s.port;
      market = s.market;
      levels = s.tenLevels ? 10 : 5;
      serial = s.serial;
      std::memcpy(code, s.code, sizeof code);
    }
    if (market >= 0) {
      if (fd < 0) {
        fd = Connect(host, port);
        if (fd < 0) SetError("feed server " + host + ":" + std::to_string(port) + " not reachable");
      }
      level10_book book{};
      if (fd >= 0 && AskBook(fd, market, code, levels, &book)) {
        bool post = false;
        void* window = nullptr;
        unsigned message = 0;
        {
          std::lock_guard<std::mutex> lk(s.lock);
          // The subscription may have changed during the request; a book of the old one must not
          // be stored under the new code.
          if (serial == s.serial && !s.stopping) {
            s.book = book;
            s.haveBook = true;
            post = serial != lastSerial || std::memcmp(&book, &lastPosted, sizeof book) != 0;
            window = s.window;
            message = s.message;
          }
        }
        if (post && g_post) {
          lastPosted = book;
          lastSerial = serial;
          // Called without the lock, so the receiver may fetch the book at once. It must not wait
          // for a thread that is in Stop, because Stop waits for this one.
          g_post(window, message);
        }
      } else if (fd >= 0) {
        SetError("the feed server sent no book");
        // After a failed exchange the position in the stream is unknown, so the next round
        // connects anew.
        close(fd);
        fd = -1;
      }
    }
    std::unique_lock<std::mutex> lk(s.lock);
    // Compares with this round's serial, so a subscription made during the request starts the next
    // round without a pause.
    s.wake.wait_for(lk, std::chrono::milliseconds(kPollMs), [&] { return s.stopping || s.serial != serial; });
  }
  if (fd >= 0) close(fd);
}

// The lock is given up before the join, because the reader needs it to see the flag. The flags are
// reset only after the join, or the reader could miss the stop.
void Stop() {
  feed_state& s = State();
  {
    std::lock_guard<std::mutex> lk(s.lock);
    if (!s.running) return;
    s.stopping = true;
  }
  s.wake.notify_all();
  if (s.reader.joinable()) s.reader.join();
  std::lock_guard<std::mutex> lk(s.lock);
  s.running = false;
  s.stopping = false;
  s.market = -1;
  s.haveBook = false;
}

// The reader never outlives the library.
struct stop_at_unload {
  // Destroying a std::thread that is still joinable ends the process, so the reader is joined
  // before g_state goes.
  ~stop_at_unload() { Stop(); }
} g_stopAtUnload;

std::string Text(const char* p, std::size_t n) { return std::string(p, strnlen(p, n)); }

}  // namespace

OLVANE_EXPORT void FClient_RegisterCallBack(PFN_FEED_POST post) { g_post = post; }

// Stop comes before the lock, which it takes itself. A result of 1 means the reader was started,
// not that the server was reached; a failed connection shows later in FClient_GetLastErr.
OLVANE_EXPORT int FClient_Start(feed_host_record host, proxy_record proxy, void* window, unsigned message) {
  Stop();
  feed_state& s = State();
  std::lock_guard<std::mutex> lk(s.lock);
  s.host = Text(host.address, sizeof host.address);
  s.port = (int)host.port;
  s.window = window;
  s.message = message;
  s.market = -1;
  s.haveBook = false;
  s.lastError.clear();
  // The feed goes directly to its server; a proxy is not used by this feed.
  (void)proxy;
  if (s.host.empty() || s.port <= 0 || s.port > 65535) {
    s.lastError = "no feed server";
    return 0;
  }
  s.running = true;
  s.reader = std::thread(ReaderLoop);
  return 1;
}

// Only market, code and tenLevels are used. The new serial and the cleared haveBook keep the last
// security's book from being fetched under the new code. A negative market pauses the requests.
OLVANE_EXPORT int FClient_SubScribleHQ(int market, const char* code, int, const char*, int tenLevels, int) {
  if (!code) return 0;
  feed_state& s = State();
  {
    std::lock_guard<std::mutex> lk(s.lock);
    if (!s.running) return 0;
    s.market = market;
    std::memset(s.code, 0, sizeof s.code);
    std::memcpy(s.code, code, strnlen(code, 6));
    s.tenLevels = tenLevels ? 1 : 0;
    ++s.serial;
    s.haveBook = false;
  }
  s.wake.notify_all();
  return 1;
}

namespace {
// The caller has to hold the lock. Only the first six characters of a code count.
bool Same(const feed_state& s, int market, const char* code) {
  return code && s.market == market && std::strncmp(s.code, code, 6) == 0;
}
}  // namespace

// Fetching doesn't use the book up: repeated calls succeed until the next subscription or stop.
OLVANE_EXPORT int FClient_10_DataACK(int market, const char* code, level10_book* out) {
  feed_state& s = State();
  std::lock_guard<std::mutex> lk(s.lock);
  if (!out || !s.haveBook || !Same(s, market, code)) return 0;
  *out = s.book;
  return 1;
}

// Gives the first five levels of each side from the same stored book.
OLVANE_EXPORT int FClient_DataACK(int market, const char* code, level5_book* out) {
  feed_state& s = State();
  std::lock_guard<std::mutex> lk(s.lock);
  if (!out || !s.haveBook || !Same(s, market, code)) return 0;
  std::memset(out, 0, sizeof *out);
  out->price8 = s.book.price8;
  out->price12 = s.book.price12;
  out->last = s.book.last;
  for (int i = 0; i < 5; ++i) {
    out->bidPrice[i] = s.book.bidPrice[i];
    out->bidVolume[i] = s.book.bidVolume[i];
    out->askPrice[i] = s.book.askPrice[i];
    out->askVolume[i] = s.book.askVolume[i];
  }
  return 1;
}

// Returns the length copied: "no feed server" with size 10 gives 9 and "no feed s". A later good
// book doesn't clear the text; FClient_Start does.
OLVANE_EXPORT int FClient_GetLastErr(char* text, int size) {
  if (!text || size <= 0) return 0;
  std::lock_guard<std::mutex> lk(State().lock);
  const std::string& e = State().lastError;
  const std::size_t n = e.size() < (std::size_t)size - 1 ? e.size() : (std::size_t)size - 1;
  std::memcpy(text, e.data(), n);
  text[n] = 0;
  return (int)n;
}

// Returns after the reader has ended, so no message of this run is posted afterwards.
OLVANE_EXPORT int FClient_End(void) {
  Stop();
  return 1;
}
