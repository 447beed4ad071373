// Storage a call cannot have, with what needed it and how much.
#pragma once

#include <cstddef>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace radioprop {

// A bad_alloc whose message says which storage was too large, e.g.
// "out of memory: the march needs 3000 samples x 40 planes (about 0.002 GB)".
class out_of_memory : public std::bad_alloc {
 public:
  explicit out_of_memory(const std::string& message) : message_(message) {}
  const char* what() const noexcept override { return message_.what(); }

 private:
  std::runtime_error message_;  // shares its text on copy, without throwing
};

// The machine's memory, bytes; infinity where the system does not say. Pages
// that the system promises but cannot give would end the process when a
// large array is filled, so such arrays must fit in the memory there is.
double physical_memory();

// " (about X GB)" for a byte count, to about three figures.
std::string about_gigabytes(double bytes);

// The n values at data, copied for a call from its input k; storage the
// copy cannot have is out of memory, naming the input and the count.
std::vector<double> copy_of_input(const double* data, std::size_t n, int k);

// A count held as a double, as a whole number ("16777217"), or in three
// figures from 1e15 on ("1.51e+62").
std::string whole_number(double n);

}  // namespace radioprop
