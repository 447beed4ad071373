// Independent rays on the thread pool, one ray per task, each written to its
// own slot: the results are those of a plain loop, whatever the threads.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <thread>

#include "interrupt_poll.h"
#include "work_pool.h"

namespace pellac::detail {

// The caller's poll on the calling thread, also raising the shared flag; the
// workers read the flag only.
struct stop_state {
  const radioprop::interrupt_poll* caller;
  std::atomic<bool> flag{false};

  static bool ask_caller(void* c) {
    stop_state& s = *static_cast<stop_state*>(c);
    if (s.flag.load(std::memory_order_relaxed)) return true;
    if (!s.caller->requested()) return false;
    s.flag.store(true, std::memory_order_relaxed);
    return true;
  }
  static bool ask_flag(void* c) {
    return static_cast<stop_state*>(c)->flag.load(std::memory_order_relaxed);
  }
};

// task(i, poll) for i = 0 .. n - 1. A stop request or a failing task stops
// the other threads at their next ray or poll; a stop then throws
// radioprop::interrupted, a failure is rethrown. The caller's poll is asked
// on the calling thread only, also once its own rays are done and workers
// are still tracing.
template <class Task>
void run_tasks(radioprop::work_pool& pool, std::size_t n, const radioprop::interrupt_poll& poll,
               Task&& task) {
  stop_state stop{&poll};
  std::atomic<std::size_t> next{0};
  const unsigned parts = static_cast<unsigned>(n < pool.threads() ? (n > 0 ? n : 1) : pool.threads());
  std::atomic<unsigned> workers_tracing{parts - 1};
  const auto rays = [&](const radioprop::interrupt_poll& mine) {
    try {
      for (;;) {
        if (mine.requested()) return;
        const std::size_t i = next.fetch_add(1, std::memory_order_relaxed);
        if (i >= n) return;
        task(i, mine);
      }
    } catch (...) {
      stop.flag.store(true, std::memory_order_relaxed);
      throw;
    }
  };
  pool.for_parts(parts, [&](unsigned part, unsigned) {
    if (part == 0) {
      const radioprop::interrupt_poll mine(stop_state::ask_caller, &stop);
      rays(mine);
      while (workers_tracing.load(std::memory_order_acquire) > 0 && !mine.requested())
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    } else {
      struct leaving {
        std::atomic<unsigned>& count;
        ~leaving() { count.fetch_sub(1, std::memory_order_release); }
      } done{workers_tracing};
      rays(radioprop::interrupt_poll(stop_state::ask_flag, &stop));
    }
  });
  if (stop.flag.load(std::memory_order_relaxed)) throw radioprop::interrupted();
}

}  // namespace pellac::detail
