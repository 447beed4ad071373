// Independent tasks on the thread pool (rays, mostly), each writing its own
// slot: the results are those of a plain loop, whatever the threads.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <thread>

#include "interrupt_poll.h"
#include "work_pool.h"

namespace radioprop {

namespace detail {

// The caller's poll on the calling thread, also raising the shared flag; the
// workers read the flag only.
struct stop_state {
  const interrupt_poll* caller;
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

}  // namespace detail

// task(i, poll) for i = 0 .. n - 1. A stop request or a failing task stops
// the other threads at their next task or poll; a stop then throws
// interrupted, a failure is rethrown. The caller's poll is asked
// on the calling thread only, also once its own tasks are done and workers
// are still running.
template <class Task>
void run_tasks(work_pool& pool, std::size_t n, const interrupt_poll& poll,
               Task&& task) {
  detail::stop_state stop{&poll};
  std::atomic<std::size_t> next{0};
  const unsigned parts = static_cast<unsigned>(n < pool.threads() ? (n > 0 ? n : 1) : pool.threads());
  std::atomic<unsigned> workers_running{parts - 1};
  const auto loop = [&](const interrupt_poll& mine) {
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
      const interrupt_poll mine(detail::stop_state::ask_caller, &stop);
      loop(mine);
      while (workers_running.load(std::memory_order_acquire) > 0 && !mine.requested())
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    } else {
      struct leaving {
        std::atomic<unsigned>& count;
        ~leaving() { count.fetch_sub(1, std::memory_order_release); }
      } done{workers_running};
      loop(interrupt_poll(detail::stop_state::ask_flag, &stop));
    }
  });
  if (stop.flag.load(std::memory_order_relaxed)) throw interrupted();
}

}  // namespace radioprop
