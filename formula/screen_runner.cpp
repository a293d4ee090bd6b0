// Worker threads of the screening runs.
#include "formula/screen_runner.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

CScreenContext::CScreenContext(const CalcInterface& library)
    : m_engine(library.CloneForWorker(&ScreenDataIO)), m_pattern(library.CloneForWorker(&ScreenDataIO)) {}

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
  // The engines are copied here, on the thread that owns the library.
  std::vector<std::unique_ptr<CScreenContext>> contexts;
  for (int w = 0; w < workers; ++w) contexts.push_back(std::make_unique<CScreenContext>(library));
  std::vector<unsigned char> done((std::size_t)count, 0);
  std::atomic<int> next{0}, finished{0};
  std::atomic<bool> stop{false};
  std::mutex m;
  std::condition_variable allDone;
  std::vector<std::thread> threads;
  for (int w = 0; w < workers; ++w) {
    threads.emplace_back([&, w] {
      SetThreadScreenSnapshot(&snapshot);
      CScreenContext& ctx = *contexts[(std::size_t)w];
      for (;;) {
        if (stop.load(std::memory_order_relaxed)) break;
        const int i = next.fetch_add(1, std::memory_order_relaxed);
        if (i >= count) break;
        work(ctx, i);
        done[(std::size_t)i] = 1;
        if (finished.fetch_add(1, std::memory_order_acq_rel) + 1 == count) {
          std::lock_guard<std::mutex> lock(m);
          allDone.notify_all();
        }
      }
      SetThreadScreenSnapshot(nullptr);
    });
  }
  if (options.poll) {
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
