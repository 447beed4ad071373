#include "out_of_memory.h"

#include <cstdio>
#include <limits>

#include <unistd.h>

namespace radioprop {

std::string whole_number(double n) {
  char text[64];
  std::snprintf(text, sizeof text, n < 1e15 ? "%.0f" : "%.3g", n);
  return text;
}

double physical_memory() {
  const long pages = sysconf(_SC_PHYS_PAGES), size = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || size <= 0) return std::numeric_limits<double>::infinity();
  return static_cast<double>(pages) * static_cast<double>(size);
}

std::string about_gigabytes(double bytes) {
  char text[64];
  const double gb = bytes / 1e9;
  if (gb >= 10) return " (about " + whole_number(gb) + " GB)";
  std::snprintf(text, sizeof text, gb >= 0.1 ? " (about %.1f GB)" : " (about %.3f GB)", gb);
  return text;
}

std::vector<double> copy_of_input(const double* data, std::size_t n, int k) {
  try {
    return std::vector<double>(data, data + n);
  } catch (const std::bad_alloc&) {
    throw out_of_memory("out of memory: the copy of input " + std::to_string(k) + " needs " +
                        std::to_string(n) + " values" + about_gigabytes(8.0 * static_cast<double>(n)));
  }
}

}  // namespace radioprop
