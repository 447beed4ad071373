#include "out_of_memory.h"

#include <cstdio>

namespace radioprop {

std::string about_gigabytes(double bytes) {
  char text[64];
  const double gb = bytes / 1e9;
  const char* format = gb >= 10 ? " (about %.0f GB)" : gb >= 0.1 ? " (about %.1f GB)" : " (about %.3f GB)";
  std::snprintf(text, sizeof text, format, gb);
  return text;
}

std::string whole_number(double n) {
  char text[64];
  std::snprintf(text, sizeof text, "%.0f", n);
  return text;
}

}  // namespace radioprop
