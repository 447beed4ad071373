/*
 * Derives thread counts in two separate ways: thread_count takes the environment variable or else
 * the machine's cores, while free_cores takes the cores open to the process less the current load.
 * Both parsers build their number digit by digit and refuse a sign within it. They fail
 * differently: a malformed variable throws, whereas load text that cannot be read gives nullopt
 * and free_cores then returns every usable core.
 */
#include "threads.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

namespace radioprop {

unsigned parse_thread_count(const std::string& text) {
  const auto bad = [&] {
    return std::invalid_argument("RADIOPROP_THREADS must be a positive integer (at most " +
                                 std::to_string(MOST_THREADS) + "), not '" + text + "'");
  };
  // Six digits at most keep n below 1,000,000, so it cannot wrap before the range check. Leading
  // zeros count too: "000008" gives 8, "0000008" throws.
  if (text.empty() || text.size() > 6) throw bad();
  unsigned n = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') throw bad();
    n = n * 10 + static_cast<unsigned>(c - '0');
  }
  if (n < 1 || n > MOST_THREADS) throw bad();
  return n;
}

std::optional<unsigned> threads_from_environment() {
  const char* value = std::getenv("RADIOPROP_THREADS");
  if (value == nullptr) return std::nullopt;
  return parse_thread_count(value);
}

namespace {

// Every core of the machine, at least 1.
unsigned machine_cores() {
  const unsigned cores = std::thread::hardware_concurrency();
  return cores > 0 ? cores : 1;
}

}  // namespace

unsigned thread_count() {
  if (const std::optional<unsigned> n = threads_from_environment()) return *n;
  return machine_cores();
}

std::optional<unsigned> other_runnable_tasks(const std::string& loadavg) {
  std::istringstream in(loadavg);
  std::string one, five, fifteen, tasks;
  if (!(in >> one >> five >> fifteen >> tasks)) return std::nullopt;
  const std::size_t slash = tasks.find('/');
  // At most nine digits before the slash keep the sum within a 32-bit unsigned.
  if (slash == 0 || slash == std::string::npos || slash > 9) return std::nullopt;
  unsigned running = 0;
  for (std::size_t i = 0; i < slash; ++i) {
    if (tasks[i] < '0' || tasks[i] > '9') return std::nullopt;
    running = running * 10 + static_cast<unsigned>(tasks[i] - '0');
  }
  if (running == 0) return std::nullopt;  // the caller itself is running
  return running - 1;
}

namespace {

// Readings of the runnable tasks, and the pause between them.
constexpr int LOAD_READINGS = 4;
constexpr auto LOAD_PAUSE = std::chrono::microseconds(250);

unsigned usable_cores() {
#if defined(__linux__)
  cpu_set_t set;
  CPU_ZERO(&set);
  // The call fails when the kernel's CPU mask is larger than cpu_set_t; the machine's core count
  // then serves.
  if (sched_getaffinity(0, sizeof(set), &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return static_cast<unsigned>(n);
  }
#endif
  return machine_cores();
}

}  // namespace

unsigned free_cores() {
  const unsigned cores = usable_cores();
  std::optional<unsigned> fewest;
  for (int i = 0; i < LOAD_READINGS; ++i) {
    if (i > 0) std::this_thread::sleep_for(LOAD_PAUSE);
    std::ifstream file("/proc/loadavg");
    std::string text;
    if (!file || !std::getline(file, text)) return cores;
    const std::optional<unsigned> others = other_runnable_tasks(text);
    if (!others) return cores;
    if (!fewest || *others < *fewest) fewest = others;
  }
  // Each pass of the loop either returned or set fewest, so it holds a value here. Comparing first
  // keeps the unsigned difference from wrapping: 8 cores with 3 other tasks give 5, with 8 or more
  // give 1.
  return *fewest >= cores ? 1 : cores - *fewest;
}

}  // namespace radioprop
