// Host arrays beyond plain scalars: whole vectors and matrices of a named
// input, option structs with known fields, and struct-array outputs.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "mex.h"

namespace host {

// A real double matrix of the caller, copied. `name` is how errors call it,
// e.g. "input 6 (grid)". A function's own inputs only (not struct fields):
// an array of more than two dimensions is an error.
struct real_matrix {
  std::size_t rows = 0, cols = 0;
  std::vector<double> values;  // column-major
};
real_matrix matrix_input(const mxArray* a, const std::string& name);

// Vectors: shapes are rows x columns; an array of more dimensions reads as
// rows x (the product of the others).

// Exactly one real value.
double scalar_input(const mxArray* a, const std::string& name);

// A real vector (a row, a column, or empty), as its values.
std::vector<double> vector_input(const mxArray* a, const std::string& name);

// Every value of field `field` of a 1 x 1 struct, a real double array of
// any shape (`name` is how errors call it, e.g. "v.fp"); none when the
// struct has no such field.
std::optional<std::vector<double>> field_values(const mxArray* s, const char* field, const std::string& name);

// A 1 x 1 struct of options whose field names must be among `known`; an
// unknown field is an input error naming it. Fields are read on demand.
class option_struct {
 public:
  option_struct() = default;  // no options given
  option_struct(const mxArray* a, const std::string& name, std::initializer_list<const char*> known);

  bool has(const char* field) const;
  double scalar(const char* field) const;               // one real value
  std::vector<double> vector(const char* field) const;  // a real vector
  std::string text(const char* field) const;            // a character row
  bool flag(const char* field) const;                   // logical or real, one value
  // A whole number within [low, high].
  int whole(const char* field, int low, int high) const;
  // A thread count from low to radioprop::MOST_THREADS; 0 (the default
  // count) when not given.
  unsigned threads(const char* field, int low) const;
  // How messages call the field: "opts.mode".
  std::string name(const char* field) const { return name_ + "." + field; }

 private:
  const mxArray* field_value(const char* field) const;

  const mxArray* struct_ = nullptr;
  std::string name_;
};

// A 1 x n struct array with the given fields, filled element by element and
// handed to the host as an output.
class struct_output {
 public:
  struct_output(std::size_t n, std::initializer_list<const char*> fields);
  struct_output(std::size_t n, std::vector<const char*> fields);
  ~struct_output();
  struct_output(const struct_output&) = delete;
  struct_output& operator=(const struct_output&) = delete;

  void set(std::size_t i, const char* field, double value);
  // A rows x cols real matrix of data[0 .. rows * cols), column-major.
  void set(std::size_t i, const char* field, std::size_t rows, std::size_t cols, const double* data);
  void set(std::size_t i, const char* field, const char* text);
  // Any array, which the struct then owns.
  void set(std::size_t i, const char* field, mxArray* value);

  mxArray* release();  // the array, now the caller's

 private:
  mxArray* array_;
};

}  // namespace host
