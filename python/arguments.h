// Reading the inputs of a Python call the way the MEX entries read theirs:
// input k (1-based) is converted to a column-major float64 array, the same
// checks run in the same order and fail with the same messages.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace radioprop_python {

namespace py = pybind11;

// An input that cannot be used; becomes ValueError with this message.
struct input_error {
  std::string message;
};

// An input of a kind that is no number (text, None, complex, bool, an
// object); becomes TypeError with this message.
struct type_error {
  std::string message;
};

[[noreturn]] inline void fail(const std::string& message) { throw input_error{message}; }

using real_array = py::array_t<double, py::array::f_style | py::array::forcecast>;

// Keyword options in place of a MEX options struct: None (or absent) is not
// given, messages call an option by its keyword. An unknown keyword is an
// input error listing the known ones.
class keyword_options {
 public:
  keyword_options(py::dict kw, std::initializer_list<const char*> known);

  bool has(const char* name) const { return kw_.contains(name) && !kw_[name].is_none(); }
  std::string name(const char* name) const { return name; }
  double scalar(const char* name) const;
  std::vector<double> vector(const char* name) const;
  std::string text(const char* name) const;  // a str
  bool flag(const char* name) const;         // as Python takes a bool argument
  int whole(const char* name, int low, int high) const;
  // thread_option of the keyword (None: the default count).
  unsigned threads(const char* name, int low) const;

 private:
  py::object value(const char* name) const { return kw_[name]; }
  py::dict kw_;
};

class arguments {
 public:
  // names: the Python parameters by position, for the messages of inputs of
  // the wrong kind ("input k" where none is given).
  explicit arguments(py::args args, py::dict kw = py::dict(), std::vector<std::string> names = {})
      : args_(std::move(args)), kw_(std::move(kw)), names_(std::move(names)) {}

  // The keywords, which stand for the options struct of input k.
  keyword_options options(int /*k*/, std::initializer_list<const char*> known) const {
    return keyword_options(kw_, known);
  }

  // An input error with this message (the readers shared with the MEX entries).
  [[noreturn]] static void fail(const std::string& message) { radioprop_python::fail(message); }

  // First value of input k; the input must be a non-empty real array.
  double scalar(int k) const;

  // First value of input k, which must be finite (and above 0 for
  // positive): otherwise "input k (name) must be a [positive ]finite number
  // of unit" (no unit part when unit is null).
  double finite(int k, const char* name, const char* unit) const;
  double positive(int k, const char* name, const char* unit) const;

  // First value of input k truncated toward zero to a 32-bit integer. NaN,
  // infinities and values outside the 32-bit range are an input error.
  std::int32_t integer(int k) const;

  // Rows and columns of input k as the MEX functions see them: a 1-D array
  // is one row, more than two dimensions count as columns.
  std::pair<std::size_t, std::size_t> shape(int k) const;

  // The first n values of input k, column-major; fewer is an input error
  // naming `what`, e.g. "input 8 must hold at least nh*nr values"; a copy
  // that cannot be stored is out of memory, with its size.
  std::vector<double> values(int k, std::size_t n, const char* what) const;

  // Whole inputs, for the functions that take arrays of any size; `name` is
  // how errors call the input, e.g. "input 6 (grid)".
  double single(int k, const std::string& name) const;                  // exactly one value
  std::vector<double> vector_of(int k, const std::string& name) const;  // a row, a column or empty
  struct matrix_values {
    std::size_t rows = 0, cols = 0;
    std::vector<double> values;  // column-major
  };
  matrix_values matrix(int k, const std::string& name) const;  // 1-D arrays are one row

 private:
  py::handle at(int k) const;
  real_array input(int k) const;  // real_input under input k's Python name
  std::string python_name(int k) const;

  py::args args_;
  py::dict kw_;
  std::vector<std::string> names_;
};

// obj as a column-major float64 array. Integers and floats convert; bool
// does not (Octave refuses logical arrays where it reads numbers), nor do
// complex, text and objects: a type_error "<name> must be ...". A masked
// array with masked values is an input error: its data there is no value.
real_array real_input(py::handle obj, const std::string& name);

// The thread count of a threads= keyword: None or 0 is the default count
// (RADIOPROP_THREADS, else every core; 0 as in the Octave functions),
// otherwise a positive integer of at most radioprop::MOST_THREADS.
unsigned thread_option(const py::object& threads);

// Keyword options: a whole number within [low, high], one number, a vector.
int whole_option(const py::object& value, const std::string& name, int low, int high);
double option_scalar(const py::object& value, const std::string& name);
std::vector<double> option_vector(const py::object& value, const std::string& name);

}  // namespace radioprop_python
