// Worker threads of the screening runs.
#include "formula/screen_runner.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

CScreenContext::CScreenContext(const CalcInterface& library, bool patterns)
    : m_engine(library.CloneForWorker(&ScreenDataIO)),
      m_pattern(patterns ? library.CloneForWorker(&ScreenDataIO) : nullptr) {}

float** CScreenContext::Lines(int count, int n) {
  count = std::clamp(count, 0, 50);
  n = std::clamp(n, 0, 32767);
  for (int k = 0; k < 50; ++k) {
    if (k < count && (!m_lines[k] || m_lineBars[k] < n)) {
      m_engine->Freefloat(m_lines[k]);
      m_lines[k] = m_engine->Allocfloat((short)n);
      m_lineBars[k] = n;
    }
    m_handed[k] = k < count ? m_lines[k] : nullptr;
  }
  return m_handed;
}

int DefaultScreenWorkers() {
  const unsigned n = std::thread::hardware_concurrency();
  return (int)std::clamp<unsigned>(n, 1u, 8u);
}

int RunScreenWorkers(const CalcInterface& library, const CScreenSnapshot& snapshot, int count,
                     const std::function<void(CScreenContext&, int)>& work, const screen_run_options& options) {
  if (count <= 0) return 0;
  int workers = options.workers > 0 ? options.workers : DefaultScreenWorkers();
  workers = std::clamp(workers, 1, std::max(1, count));
  std::vector<unsigned char> done((std::size_t)count, 0);
  // Items go out in runs of a few, in order, so that the workers seldom meet
  // on the counters and the done marks; a stop is still seen at every item.
  const int run = std::clamp(count / (workers * 64), 1, 8);
  std::atomic<int> next{0}, finished{0};
  // A run whose caller already asks to stop starts nothing: otherwise a
  // short run could finish before the first question and ignore the stop.
  std::atomic<bool> stop{options.poll && !options.poll(0, count)};
  std::mutex m;
  std::condition_variable allDone;
  // The engines are copied here, on the thread that owns the library, each
  // worker starting as soon as its copy is made.
  std::vector<std::unique_ptr<CScreenContext>> contexts;
  std::vector<std::thread> threads;
  contexts.reserve((std::size_t)workers);
  threads.reserve((std::size_t)workers);
  for (int w = 0; w < workers; ++w) {
    contexts.push_back(std::make_unique<CScreenContext>(library, options.patterns));
    threads.emplace_back([&, context = contexts.back().get()] {
      SetThreadScreenSnapshot(&snapshot);
      CScreenContext& ctx = *context;
      for (;;) {
        if (stop.load(std::memory_order_relaxed)) break;
        const int first = next.fetch_add(run, std::memory_order_relaxed);
        if (first >= count) break;
        const int last = std::min(count, first + run);
        int i = first;
        for (; i < last; ++i) {
          if (i > first && stop.load(std::memory_order_relaxed)) break;
          work(ctx, i);
          done[(std::size_t)i] = 1;
        }
        if (finished.fetch_add(i - first, std::memory_order_acq_rel) + (i - first) == count) {
          std::lock_guard<std::mutex> lock(m);
          allDone.notify_all();
        }
        if (i < last) break;   // stopped within the run
      }
      SetThreadScreenSnapshot(nullptr);
    });
  }
  if (options.poll && !stop) {
    std::unique_lock<std::mutex> lock(m);
    while (finished.load(std::memory_order_acquire) < count) {
      lock.unlock();
      const bool goOn = options.poll(finished.load(std::memory_order_acquire), count);
      lock.lock();
      if (!goOn) {
        stop = true;
        break;
      }
      allDone.wait_for(lock, std::chrono::milliseconds(15),
                       [&] { return finished.load(std::memory_order_acquire) >= count; });
    }
  }
  for (std::thread& t : threads) t.join();
  int prefix = 0;
  while (prefix < count && done[(std::size_t)prefix]) ++prefix;
  return prefix;
}
