// The project's thread pool: threads for independent work, created once per
// call and reused. A job runs in pieces at once and returns when every piece
// is done. Each element is computed by the same arithmetic as in a plain
// loop, so results do not depend on the number of threads.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

namespace radioprop {

class work_pool {
 public:
  // thread_count(): RADIOPROP_THREADS when set, else every core.
  static unsigned default_threads();
  explicit work_pool(unsigned threads = default_threads());
  ~work_pool();
  work_pool(const work_pool&) = delete;
  work_pool& operator=(const work_pool&) = delete;

  unsigned threads() const { return static_cast<unsigned>(workers_.size()) + 1; }

  // A pool of one thread, the caller's: its jobs run in place and touch
  // none of its state, so any number of threads may use it at once. Code
  // that runs on a pool when it has one takes this one when it has not.
  static work_pool& in_place();

  // body(part, parts) for part = 0 .. parts - 1; part 0 runs on the calling
  // thread. More parts than threads() throw std::invalid_argument. An
  // exception of a part is rethrown here once all parts are done.
  template <class Body>
  void for_parts(unsigned parts, Body&& body) {
    if (parts > threads()) throw std::invalid_argument("work_pool: more parts than threads");
    if (parts <= 1) {
      body(0u, 1u);
      return;
    }
    struct job {
      Body* body;
      unsigned parts;
    } j{&body, parts};
    dispatch(parts, [](void* c, unsigned part) {
      const job& jj = *static_cast<const job*>(c);
      (*jj.body)(part, jj.parts);
    }, &j);
  }

  // body(part, begin, end) over the pieces [i piece, (i + 1) piece) of
  // [0, n) (the last one shorter). Each thread starts on a run of pieces of
  // its own, the same run for the same piece count, so that a job that
  // repeats finds its data in the caches of the core that last worked on
  // it; a thread that finishes its run takes pieces from the runs of the
  // others, so that a slow or busy core holds a job back by one piece
  // rather than by a share of it. part (below threads()) names the thread,
  // for scratch of its own. A pool of one thread runs the pieces in order
  // on the calling thread and touches none of its own state.
  template <class Body>
  void for_pieces(std::size_t n, std::size_t piece, Body&& body) {
    if (n == 0) return;
    piece = std::max<std::size_t>(piece, 1);
    if (workers_.empty()) {
      for (std::size_t lo = 0; lo < n;) {
        const std::size_t hi = n - lo > piece ? lo + piece : n;
        body(0u, lo, hi);
        lo = hi;
      }
      return;
    }
    const std::size_t count = n / piece + (n % piece != 0);
    const unsigned parts = static_cast<unsigned>(std::min<std::size_t>(threads(), count));
    for (unsigned p = 0; p < parts; ++p) {
      runs_[p].next.store(count * p / parts, std::memory_order_relaxed);
      runs_[p].end = count * (p + 1) / parts;
    }
    for_parts(parts, [&](unsigned part, unsigned) {
      for (unsigned k = 0; k < parts; ++k) {
        piece_run& run = runs_[(part + k) % parts];
        while (run.next.load(std::memory_order_relaxed) < run.end) {
          const std::size_t i = run.next.fetch_add(1, std::memory_order_relaxed);
          if (i >= run.end) break;
          body(part, i * piece, std::min(n, (i + 1) * piece));
        }
      }
    });
  }

  // Pieces for n elements: about PIECES_PER_THREAD a thread, none shorter
  // than min_piece.
  static constexpr std::size_t PIECES_PER_THREAD = 8;
  std::size_t piece_for(std::size_t n, std::size_t min_piece) const {
    return std::max(min_piece, n / (PIECES_PER_THREAD * threads()) + 1);
  }

 private:
  using call_type = void (*)(void*, unsigned);
  void dispatch(unsigned parts, call_type call, void* context);
  void work(unsigned index);

  std::vector<std::thread> workers_;
  std::atomic<unsigned> generation_{0};
  std::atomic<unsigned> pending_{0};
  std::atomic<bool> stop_{false};
  call_type call_ = nullptr;
  void* context_ = nullptr;
  unsigned parts_ = 0;
  std::vector<std::exception_ptr> failures_;  // by part, of the running job
  // The pieces of a thread's run not yet taken: [next, end).
  struct alignas(64) piece_run {
    std::atomic<std::size_t> next{0};
    std::size_t end = 0;
  };
  std::vector<piece_run> runs_;
};

}  // namespace radioprop
