// A number as the messages of every function write it: %g with the given
// significant digits.
#pragma once

#include <cstdio>
#include <string>

namespace radioprop {

inline std::string number_text(double v, int digits) {
  char text[40];
  std::snprintf(text, sizeof text, "%.*g", digits, v);
  return text;
}

}  // namespace radioprop
