// Reassembly plus inflation of a stream of recorded answers against a bare
// zlib uncompress loop over the same bodies; and quote answers of 80
// securities decoded, per second.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <vector>

#include "net/quote_decoders.h"
#include "net/wire/answer_assembler.h"
#include "net/wire/packed_number.h"

namespace {

// Appends v at its packed length: DoubleToBuf fills the scratch array and returns how many bytes
// it used, so items differ in size.
void Packed(std::vector<unsigned char>& b, double v) {
  unsigned char t[kMaxPackedNumberBytes];
  const int n = DoubleToBuf(t, v);
  b.insert(b.end(), t, t + n);
}

// A quote answer body of n securities as the server packs it.
std::vector<unsigned char> QuoteAnswer(int n, std::mt19937& rng) {
  std::uniform_int_distribution<int> d(-300, 300), vol(1, 90000);
  // Four head bytes precede the items, which is why decoding starts at offset 4. The count goes
  // into a single byte, so n must stay at or below 255.
  std::vector<unsigned char> b(4, 0);
  b[2] = (unsigned char)n;
  for (int i = 0; i < n; ++i) {
    b.push_back(i % 2);
    char code[16];
    std::snprintf(code, sizeof code, "%06d", 600000 + i % 1000);
    // Exactly six digits go in, without the terminating zero: i = 79 gives 600079.
    b.insert(b.end(), code, code + 6);
    b.push_back((unsigned char)i);
    b.push_back(0);
    Packed(b, 1000 + i * 13);
    for (int k = 0; k < 6; ++k) Packed(b, d(rng));
    Packed(b, vol(rng) * 100.0);
    Packed(b, vol(rng));
    // The amount is the one number stored as a raw four-byte float in host byte order instead of
    // packed.
    const float amount = 1.5e7f;
    b.insert(b.end(), (const unsigned char*)&amount, (const unsigned char*)&amount + 4);
    for (int k = 0; k < 4; ++k) Packed(b, d(rng));
    for (int k = 0; k < 5; ++k) {
      // Level 0 writes -1 and 1, level 4 writes -5 and 5, each pair followed by two volumes. Items
      // carry no length, so the order and number of fields must match what DecodeQuoteEntry reads.
      Packed(b, -k - 1);
      Packed(b, k + 1);
      Packed(b, vol(rng));
      Packed(b, vol(rng));
    }
    b.push_back(0);
    b.push_back(0);
  }
  return b;
}

// stream and compressed are filled from the same bodies in the same order, so both inflation
// benchmarks expand equal data.
struct Recorded {
  std::vector<unsigned char> stream;                     // frames as sent
  std::vector<std::vector<unsigned char>> compressed;    // their zlib bodies
  std::vector<int> unpacked;
};

const Recorded& Stream() {
  static const Recorded r = [] {
    Recorded rec;
    std::mt19937 rng(5);
    for (int i = 0; i < 200; ++i) {
      const std::vector<unsigned char> body = QuoteAnswer(80, rng);
      const std::vector<unsigned char> f = BuildAnswerFrame(1, (unsigned short)(256 + i), 0, body.data(), body.size(), 256);
      rec.stream.insert(rec.stream.end(), f.begin(), f.end());
      // compressBound gives the worst-case size for the buffer; compress then overwrites len with
      // the real size, to which z is cut.
      uLongf len = compressBound((uLong)body.size());
      std::vector<unsigned char> z(len);
      compress(z.data(), &len, body.data(), (uLong)body.size());
      z.resize(len);
      rec.compressed.push_back(z);
      rec.unpacked.push_back((int)body.size());
    }
    return rec;
  }();
  return r;
}

// Counts the answers whose unpacking returned zero or more. Every body lands in the same buffer,
// overwriting the one before, so no allocation is made here per answer.
struct Sink : CAnswerAssembler::Sink {
  std::vector<unsigned char> out = std::vector<unsigned char>(HQ_ANSWER_BUF_SIZE);
  int n = 0;
  void OnAnswer(const hq_answer_header& h, const unsigned char* body, int len) override {
    n += UnpackAnswerBody(h, body, len, out.data(), (int)out.size()) >= 0;
  }
};

void BM_ReassembleAndInflate(benchmark::State& state) {
  const Recorded& r = Stream();
  // The assembler lives across passes. The stream holds whole frames only, so each pass ends on a
  // frame boundary and the next can start again at its beginning.
  CAnswerAssembler a;
  Sink sink;
  for (auto _ : state) {
    // Cuts fall wherever 4096 bytes end, so a frame may span two Feed calls; the last read takes
    // what remains.
    for (size_t at = 0; at < r.stream.size(); at += 4096)   // reads of 4 KB
      a.Feed(r.stream.data() + at, std::min<size_t>(4096, r.stream.size() - at), sink);
  }
  benchmark::DoNotOptimize(sink.n);
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)r.stream.size());
}
BENCHMARK(BM_ReassembleAndInflate);

// Baseline: uncompress of the same bodies into the same buffer, nothing else.
void BM_BareUncompress(benchmark::State& state) {
  const Recorded& r = Stream();
  std::vector<unsigned char> out(HQ_ANSWER_BUF_SIZE);
  for (auto _ : state) {
    for (size_t i = 0; i < r.compressed.size(); ++i) {
      // uncompress reads len as the room available and overwrites it with the size produced, so it
      // must be reset for every body.
      uLongf len = (uLongf)out.size();
      uncompress(out.data(), &len, r.compressed[i].data(), (uLong)r.compressed[i].size());
      benchmark::DoNotOptimize(out.data());
    }
  }
  // Counts the framed stream's bytes, not the bare bodies, so that the rate compares directly with
  // BM_ReassembleAndInflate.
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)r.stream.size());
}
BENCHMARK(BM_BareUncompress);

// Quote answers of 80 securities decoded into entries; items per second.
void BM_DecodeQuotes80(benchmark::State& state) {
  std::mt19937 rng(9);
  const std::vector<unsigned char> body = QuoteAnswer(80, rng);
  std::vector<quote_entry> out(80);
  for (auto _ : state) {
    // The calls share pos, each continuing where the previous item ended, so items must be decoded
    // in order and every pass must restart at 4.
    short pos = 4;
    for (int i = 0; i < 80; ++i) DecodeQuoteEntry(body.data(), (int)body.size(), &out[(size_t)i], &pos, 1, 0);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed((int64_t)state.iterations() * 80);
}
BENCHMARK(BM_DecodeQuotes80);

// Baseline: copying the same 80 records as they stand.
void BM_CopyQuotes80(benchmark::State& state) {
  // The records are zero-filled; memcpy costs depend on their size, not on their values.
  std::vector<quote_entry> src(80), out(80);
  for (auto _ : state) {
    std::memcpy(out.data(), src.data(), 80 * sizeof(quote_entry));
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed((int64_t)state.iterations() * 80);
}
BENCHMARK(BM_CopyQuotes80);

}  // namespace
