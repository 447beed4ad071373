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

// Runnable tasks other than the caller, read from the text of /proc/loadavg
// ("0.52 0.58 0.59 3/1024 4242" gives 2: its fourth field counts the tasks
// running or ready to run, the caller among them); nullopt when the text is
// not of that form.
std::optional<unsigned> other_runnable_tasks(const std::string& loadavg);

// The cores that other work leaves to this call: the cores the process may
// run on, less the tasks other than the caller that are ready to run (the
// fewest of a few readings some hundred microseconds apart, so that a
// passing task does not count), at least 1. Where the system does not say,
// every core.
unsigned free_cores();

}  // namespace radioprop
