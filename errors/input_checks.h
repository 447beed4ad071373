// Checks of single input values that both hosts' readers make (the MEX
// gateway and the Python arguments), with the same messages. Reader::fail
// (message) throws the host's input error.
#pragma once

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <string>

namespace radioprop {

inline std::string input_name(int k) { return "input " + std::to_string(k); }

// "a, b, c": the known fields or keywords, for an unknown one's message.
inline std::string known_list(std::initializer_list<const char*> known) {
  std::string list;
  for (const char* f : known) list += (list.empty() ? "" : ", ") + std::string(f);
  return list;
}

// v of input k, finite (and above 0 for positive): otherwise "input k (name)
// must be a [positive ]finite number of unit" (no unit part when unit is null).
template <class Reader>
double finite_input(double v, int k, const char* name, const char* unit) {
  if (!std::isfinite(v))
    Reader::fail(input_name(k) + " (" + name + ") must be a finite number" +
                 (unit ? std::string(" of ") + unit : std::string()));
  return v;
}

template <class Reader>
double positive_input(double v, int k, const char* name, const char* unit) {
  if (!(std::isfinite(v) && v > 0.0))
    Reader::fail(input_name(k) + " (" + name + ") must be a positive finite number of " + unit);
  return v;
}

// v truncated toward zero to a 32-bit integer; NaN, infinities and values
// outside the range are an input error.
template <class Reader>
std::int32_t integer_input(double v, int k) {
  const double t = std::trunc(v);
  // trunc keeps NaN; the comparisons reject it together with the infinities.
  if (!(t >= static_cast<double>(std::numeric_limits<std::int32_t>::min()) &&
        t <= static_cast<double>(std::numeric_limits<std::int32_t>::max())))
    Reader::fail(input_name(k) + " must be a finite number within the 32-bit integer range");
  return static_cast<std::int32_t>(t);
}

// An option's value as a whole number within [low, high].
template <class Reader>
int whole_option_value(double d, const std::string& name, int low, int high) {
  if (!(d >= low && d <= high && d == std::trunc(d)))
    Reader::fail(name + " must be a whole number from " + std::to_string(low) + " to " + std::to_string(high));
  return static_cast<int>(d);
}

}  // namespace radioprop
