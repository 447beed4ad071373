// How many threads the multi-threaded functions use.
#pragma once

#include <optional>
#include <string>

namespace radioprop {

// The most threads any function starts: RADIOPROP_THREADS and every thread
// option of the functions are held to it.
inline constexpr unsigned MOST_THREADS = 4096;

// The value of RADIOPROP_THREADS read as a positive integer; nullopt when the
// variable is not set. Anything else (empty, zero, negative, not a whole
// number, absurdly large) throws std::invalid_argument naming the variable.
std::optional<unsigned> threads_from_environment();

// The same check of a text, for the variable's value or a caller's option.
unsigned parse_thread_count(const std::string& text);

// RADIOPROP_THREADS when set, else the number of cores (at least 1).
unsigned thread_count();

}  // namespace radioprop
