#include "work_pool.h"

#include "threads.h"

namespace radioprop {

unsigned work_pool::default_threads() { return thread_count(); }

work_pool& work_pool::in_place() {
  static work_pool one(1);
  return one;
}

work_pool::work_pool(unsigned threads) : failures_(std::max(threads, 1u)), runs_(std::max(threads, 1u)) {
  const unsigned n = std::max(threads, 1u);
  try {
    workers_.reserve(n - 1);
    for (unsigned i = 1; i < n; ++i) workers_.emplace_back([this, i] { work(i); });
  } catch (const std::exception&) {
    // The system gives no more threads (or no room for their list): carry on
    // with those it gave; results do not depend on the count.
  }
}

work_pool::~work_pool() {
  stop_.store(true, std::memory_order_relaxed);
  generation_.fetch_add(1, std::memory_order_release);
  generation_.notify_all();
  for (std::thread& t : workers_) t.join();
}

namespace {
// Polls of a waiting thread before it sleeps (some tens of microseconds):
// the jobs of one range step follow each other within microseconds, and a
// short spin leaves the processors to other work when the machine is busy.
constexpr int SPIN_POLLS = 1 << 11;

inline void relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#else
  std::this_thread::yield();
#endif
}
}  // namespace

void work_pool::work(unsigned index) {
  unsigned seen = 0;
  for (;;) {
    unsigned g = generation_.load(std::memory_order_acquire);
    for (int polls = 0; g == seen; g = generation_.load(std::memory_order_acquire)) {
      if (++polls > SPIN_POLLS)
        generation_.wait(seen, std::memory_order_acquire);
      else
        relax();
    }
    seen = g;
    if (stop_.load(std::memory_order_relaxed)) return;
    if (index < parts_) {
      try {
        call_(context_, index);
      } catch (...) {
        failures_[index] = std::current_exception();
      }
    }
    if (pending_.fetch_sub(1, std::memory_order_acq_rel) == 1) pending_.notify_one();
  }
}

void work_pool::dispatch(unsigned parts, call_type call, void* context) {
  call_ = call;
  context_ = context;
  parts_ = parts;
  pending_.store(static_cast<unsigned>(workers_.size()), std::memory_order_relaxed);
  generation_.fetch_add(1, std::memory_order_release);
  generation_.notify_all();
  try {
    call(context, 0);
  } catch (...) {
    failures_[0] = std::current_exception();
  }
  unsigned left = pending_.load(std::memory_order_acquire);
  for (int polls = 0; left != 0; left = pending_.load(std::memory_order_acquire)) {
    if (++polls > SPIN_POLLS)
      pending_.wait(left, std::memory_order_acquire);
    else
      relax();
  }
  // The first failing part's error, after every part has stopped.
  for (std::exception_ptr& f : failures_) {
    if (f) {
      const std::exception_ptr e = f;
      for (std::exception_ptr& g : failures_) g = nullptr;
      std::rethrow_exception(e);
    }
  }
}

}  // namespace radioprop
