#include "threads.h"

#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace radioprop {

unsigned parse_thread_count(const std::string& text) {
  const auto bad = [&] {
    return std::invalid_argument("RADIOPROP_THREADS must be a positive integer (at most " +
                                 std::to_string(MOST_THREADS) + "), not '" + text + "'");
  };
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

unsigned thread_count() {
  if (const std::optional<unsigned> n = threads_from_environment()) return *n;
  const unsigned cores = std::thread::hardware_concurrency();
  return cores > 0 ? cores : 1;
}

}  // namespace radioprop
