// The pool covers every piece once and hands errors back; the thread count
// comes from RADIOPROP_THREADS or the cores.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "threads.h"
#include "work_pool.h"

namespace radioprop {
namespace {

TEST(WorkPool, PartsRunOnceAndErrorsReachTheCaller) {
  work_pool pool(3);
  EXPECT_EQ(pool.threads(), 3u);
  for (const unsigned failing : {0u, 2u}) {
    EXPECT_THROW(pool.for_parts(3, [&](unsigned part, unsigned) {
      if (part == failing) throw std::runtime_error("x");
    }),
                 std::runtime_error);
  }
  EXPECT_THROW(pool.for_parts(4, [](unsigned, unsigned) {}), std::invalid_argument);
  int after = 0;
  pool.for_parts(1, [&](unsigned, unsigned) { ++after; });
  EXPECT_EQ(after, 1);
}

// Pieces taken in turn: each once, of the asked length, on a named thread;
// a failing piece reaches the caller.
TEST(WorkPool, DynamicPiecesCoverTheRangeOnce) {
  work_pool pool(3);
  for (const std::size_t n : {0, 1, 7, 1000}) {
    std::vector<int> hits(n, 0);
    std::vector<int> bad(1, 0);
    pool.for_pieces(n, 3, [&](unsigned part, std::size_t lo, std::size_t hi) {
      // A piece starts at a multiple of 3 and holds 3 indexes; only the one ending at n may be
      // shorter. For n = 7 they are [0, 3), [3, 6) and [6, 7).
      if (part >= 3 || lo % 3 != 0 || hi - lo > 3 || (hi - lo < 3 && hi != n)) bad[0] = 1;
      for (std::size_t i = lo; i < hi; ++i) ++hits[i];
    });
    EXPECT_EQ(std::count(hits.begin(), hits.end(), 1), static_cast<long>(n)) << n;
    EXPECT_EQ(bad[0], 0) << n;
  }
  EXPECT_THROW(pool.for_pieces(100, 1, [](unsigned, std::size_t lo, std::size_t) {
    // With pieces of length 1, exactly one of the 100 starts at 57.
    if (lo == 57) throw std::runtime_error("x");
  }),
               std::runtime_error);
  EXPECT_GE(pool.piece_for(10, 4), 4u);
  // The product must reach 2^20, so three threads get at most PIECES_PER_THREAD * 3 pieces in all.
  EXPECT_GE(pool.piece_for(1 << 20, 4) * work_pool::PIECES_PER_THREAD * 3, std::size_t{1} << 20);
}

// One thread: the pieces in order, on the caller's thread, errors straight
// back; the shared in-place pool does the same for two callers at once.
TEST(WorkPool, OneThreadRunsThePiecesInPlaceInOrder) {
  auto check = [](work_pool& pool) {
    EXPECT_EQ(pool.threads(), 1u);
    const std::thread::id caller = std::this_thread::get_id();
    for (const std::size_t n : {0, 1, 7, 9, 100000}) {
      std::vector<std::size_t> ends;
      bool elsewhere = false, out_of_order = false;
      pool.for_pieces(n, 3, [&](unsigned part, std::size_t lo, std::size_t hi) {
        elsewhere |= part != 0 || std::this_thread::get_id() != caller;
        out_of_order |= lo != (ends.empty() ? 0 : ends.back()) || hi - lo > 3;
        ends.push_back(hi);
      });
      EXPECT_FALSE(elsewhere) << n;
      EXPECT_FALSE(out_of_order) << n;
      EXPECT_EQ(ends.size(), (n + 2) / 3) << n;
      EXPECT_EQ(ends.empty() ? 0 : ends.back(), n);
    }
    EXPECT_THROW(pool.for_pieces(10, 4, [](unsigned, std::size_t lo, std::size_t) {
      if (lo == 4) throw std::runtime_error("x");
    }),
                 std::runtime_error);
  };
  work_pool own(1);
  check(own);
  std::thread other([&] { check(work_pool::in_place()); });
  check(work_pool::in_place());
  other.join();
}

// A thread held up on a piece holds the job back by that piece only: the
// others take the rest of its run of pieces.
TEST(WorkPool, OthersTakeTheRunOfAHeldUpThread) {
  work_pool pool(3);
  const std::size_t n = 60;
  std::atomic<std::size_t> done{0};
  std::atomic<bool> held{false};
  std::atomic<bool> waited_out{false};
  pool.for_pieces(n, 1, [&](unsigned part, std::size_t, std::size_t) {
    // The exchange lets only the first piece taken by part 1 wait; its later ones run straight
    // through.
    if (part == 1 && !held.exchange(true)) {
      // The deadline turns a pool that leaves pieces with the waiting thread into a failed check
      // instead of a hang.
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (done.load() < n - 1 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
      // The waiting piece has not counted itself yet, so the others can bring done to 59 at most.
      waited_out = done.load() < n - 1;
    }
    done.fetch_add(1);
  });
  EXPECT_FALSE(waited_out.load());
  EXPECT_EQ(done.load(), n);
}

TEST(ThreadCount, TakenFromTheEnvironmentOrTheCores) {
  // hardware_concurrency may return 0 when the number is unknown, hence the floor of 1.
  const unsigned cores = std::max(std::thread::hardware_concurrency(), 1u);
  ::unsetenv("RADIOPROP_THREADS");
  EXPECT_EQ(thread_count(), cores);
  EXPECT_EQ(work_pool::default_threads(), cores);
  ::setenv("RADIOPROP_THREADS", "3", 1);
  EXPECT_EQ(thread_count(), 3u);
  // Each must throw instead of being clamped or read in part, as 4x would be if parsing stopped at
  // the letter.
  for (const char* bad : {"", "0", "-2", "2.5", " 4", "4x", "abc", "1000000", "99999999999999999999"}) {
    ::setenv("RADIOPROP_THREADS", bad, 1);
    try {
      thread_count();
      ADD_FAILURE() << "accepted '" << bad << "'";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find("RADIOPROP_THREADS"), std::string::npos) << e.what();
    }
  }
  ::unsetenv("RADIOPROP_THREADS");
}

// The load line's runnable count, less the reader; anything else unknown.
TEST(ThreadCount, FreeCoresFromTheTasksReadyToRun) {
  // 3/1024 gives 2 others and 1/612 gives 0. A count of 0 is unknown, since the reader itself is
  // running and subtracting it would wrap.
  const struct {
    const char* text;
    std::optional<unsigned> others;
  } cases[] = {
      {"0.52 0.58 0.59 3/1024 4242", 2u},
      {"7.98 7.10 4.01 1/612 99\n", 0u},
      {"15.00 15.00 15.00 16/700 1", 15u},
      {"0.52 0.58 0.59 0/1024 4242", std::nullopt},
      {"0.52 0.58 0.59 /1024 4242", std::nullopt},
      {"0.52 0.58 0.59 3x/1024 4242", std::nullopt},
      {"0.52 0.58 0.59 31024 4242", std::nullopt},
      {"0.52 0.58", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(other_runnable_tasks(c.text), c.others) << c.text;
  const unsigned cores = std::max(std::thread::hardware_concurrency(), 1u);
  const unsigned free = free_cores();
  // The load changes between calls, so only the bounds can be checked.
  EXPECT_GE(free, 1u);
  EXPECT_LE(free, cores);
}

}  // namespace
}  // namespace radioprop
