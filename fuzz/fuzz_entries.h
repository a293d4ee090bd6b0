// The parser entry points that the fuzzers drive and the corpus replay test
// runs: any bytes in, no crash, no read or write out of bounds.
#pragma once
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "common/globals.h"
#include "data/stock_table.h"
#include "net/hq_messages.h"
#include "net/hq_protocol.h"
#include "net/quote_decoders.h"
#include "net/wire/answer_assembler.h"
#include "common/state/shell_state.h"

namespace fuzz {

struct UnpackSink : CAnswerAssembler::Sink {
  std::vector<unsigned char> out = std::vector<unsigned char>(HQ_ANSWER_BUF_SIZE);
  int answers = 0;
  void OnAnswer(const hq_answer_header& h, const unsigned char* body, int len) override {
    if (UnpackAnswerBody(h, body, len, out.data(), (int)out.size()) >= 0) ++answers;
  }
};

// The stream in pieces: the first byte chooses the piece length.
inline int FeedAssembler(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  CAnswerAssembler a;
  UnpackSink sink;
  const std::size_t step = 1 + data[0] * 37u;
  for (std::size_t at = 1; at < size; at += step) a.Feed(data + at, std::min(step, size - at), sink);
  return sink.answers;
}

// A data folder of its own (g_HomePath and g_PrivatePath) and a securities
// table of a few securities of the simulator's markets, so the quote readers
// store what they decode and the file readers write somewhere harmless. Set
// up once per process, removed at exit.
// Points TMPDIR (when it is not set) at /dev/shm, where the readers' files
// and their flushes cost no disk writes: for a target's LLVMFuzzerInitialize,
// before the first ReaderWorld::Get().
inline void UseMemoryTempFolder() {
  if (std::getenv("TMPDIR")) return;
  std::error_code ec;
  if (std::filesystem::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0) ::setenv("TMPDIR", "/dev/shm", 1);
}

class ReaderWorld {
public:
  static ReaderWorld& Get() {
    static ReaderWorld w;
    return w;
  }
  ~ReaderWorld() {
    if (g_StockTable == m_table.get()) g_StockTable = nullptr;
    std::error_code ec;
    if (!m_dir.empty()) std::filesystem::remove_all(m_dir, ec);
  }
  // The capital-change file, removed before each run so it never grows.
  std::filesystem::path Gbbq() const { return m_dir / "hq_cache" / "gbbq"; }
  const security_record* Stock(int market, const char* code) const {
    return m_table ? m_table->FindStock(code, market) : nullptr;
  }

private:
  ReaderWorld() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "kivw_fuzz_XXXXXX").string();
    if (!mkdtemp(tmpl.data())) return;
    m_dir = tmpl;
    std::filesystem::create_directories(m_dir / "hq_cache");
    g_HomePath = g_PrivatePath = m_dir.string() + "/";
    auto stock = [](const char* code, int decimals, float prevClose) {
      security_record r{};
      std::memcpy(r.code, code, 6);
      r.price_decimals = (std::uint8_t)decimals;
      r.prev_close = prevClose;
      r.volume_unit = 100;
      r.category = 1;
      return r;
    };
    const security_record sz[3] = {stock("399001", 2, 10500.f), stock("000001", 2, 9.5f), stock("000003", 2, 5.f)};
    const security_record sh[3] = {stock("000001", 2, 3200.f), stock("600000", 2, 7.f), stock("510050", 3, 2.5f)};
    const tnf_header head{};
    if (!SaveSecurityListFile(0, head, sz, 3) || !SaveSecurityListFile(1, head, sh, 3)) return;
    if (!g_StockTable) {
      m_table = std::make_unique<CStockTable>();
      if (m_table->Load(0) == 1) g_StockTable = m_table.get();
      else m_table.reset();
    }
  }
  std::filesystem::path m_dir;
  std::unique_ptr<CStockTable> m_table;
};

// The readers of the quote connection in five groups, each over the bytes
// as an answer body: 0 the session and login answers, 1 the capital-change
// merge into hq_cache\gbbq, 2 the quote readers in both quote modes, 3 the
// quote lists, grid quotes and order queues, 4 the entry decoders.
inline constexpr int kReaderGroups = 5;

inline void RunReaderGroup(int group, const std::uint8_t* data, std::size_t size) {
  const ReaderWorld& world = ReaderWorld::Get();
  const std::size_t n = std::min<std::size_t>(size, HQ_ANSWER_BUF_SIZE);
  // The answer as it came; the scrambled answers are unscrambled in place by
  // their readers, so each reader gets it afresh.
  auto answer = [&] {
    std::memset(g_HqAnswerBuf, 0, sizeof g_HqAnswerBuf);
    if (n) std::memcpy(g_HqAnswerBuf, data, n);
    g_HqAnswerHeader = hq_answer_header{};
    g_HqAnswerHeader.unpacked_len = (std::uint16_t)n;
  };
  answer();
  g_Online = 1;   // the incremental and order-queue items are read only when logged in
  SetAnswerKeys();
  CHqProtocol p;
  switch (group) {
    case 0: {
      int d1, d2, s1, s2;
      char refused, result, flag, message[128];
      p.IsLoginAccepted();
      p.GetUserLoginAnswer(&result, message, &flag);
      p.ParseServerInfo(&d1, &d2, &s1, &s2, &refused);
      p.ParseMessageConfig();
      p.ParseStatusMessage();
      p.CheckNoticeSerial(&d1, &d2);
      p.GetStockCountAnswer();
      static security_list_entry entries[400];
      p.GetStockListAnswer(entries, 400);
      static security_record sz[4], sh[4];
      p.ParseFinanceData(4, 4, sz, sh);
      for (int i = 0; i < 4; ++i) DecodeSecurityEntry(&entries[i], &sz[i]);
      p.SaveUrgentNotice();
      p.ParseClientVersion(message, 0);
      p.ParseClientVersion(message, 1);
      break;
    }
    case 1: {
      std::error_code ec;
      std::filesystem::remove(world.Gbbq(), ec);
      short secs = 0;
      p.SaveCapitalChanges(&secs);
      break;
    }
    case 2: {
      // The quote readers in both quote modes, storing into the table.
      const security_record* one = world.Stock(0, "000001");
      static quote_entry quotes[64];
      quote_record q1;
      quote_aux_record a1;
      for (int stampMode : {0, 1}) {
        g_ServerOptions.stamp_quotes = stampMode;
        answer();
        p.ParseStockQuote(one, &q1, &a1);
        answer();
        p.ParseStockQuotes(quotes, 64);
      }
      g_ServerOptions.stamp_quotes = 0;
      break;
    }
    case 3: {
      static quote_entry quotes[64];
      static grid_quote_entry grid[64];
      static order_queue_entry queues[64];
      p.ParseQuotesSince(quotes, 64);
      answer();
      p.ParseGridQuotes(grid, 64);
      answer();
      p.ParseOrderQueue(queues, 64);
      break;
    }
    default: {
      const int len = (int)n;
      for (int start : {0, 4}) {
        quote_entry q;
        grid_quote_entry g;
        order_queue_entry o;
        for (short pos = (short)start, i = 0; pos < len && i < 80; ++i)
          if (!DecodeQuoteEntry(g_HqAnswerBuf, len, &q, &pos, 1, 1)) break;
        short pos = (short)start;
        DecodeQuoteSinceEntry(g_HqAnswerBuf, len, &q, &pos);
        pos = (short)start;
        DecodeGridQuoteEntry(g_HqAnswerBuf, len, &g, &pos, 1);
        pos = (short)start;
        DecodeOrderQueueEntry(g_HqAnswerBuf, len, &o, &pos);
      }
      break;
    }
  }
}

// Every reader of the quote connection over the bytes as an answer body.
inline void RunReaders(const std::uint8_t* data, std::size_t size) {
  for (int g = 0; g < kReaderGroups; ++g) RunReaderGroup(g, data, size);
}

// The fuzzer's input: the first byte chooses the group, the rest is the
// answer body (one group per run keeps each run to one reader's work).
inline void RunChosenReaders(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return;
  RunReaderGroup(data[0] % kReaderGroups, data + 1, size - 1);
}

}  // namespace fuzz
