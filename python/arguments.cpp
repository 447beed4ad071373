#include "arguments.h"

#include <cmath>
#include <limits>

#include "input_checks.h"
#include "out_of_memory.h"
#include "threads.h"

namespace radioprop_python {

using radioprop::input_name;

namespace {

[[noreturn]] void not_real(const std::string& name, const std::string& kind) {
  throw type_error{name + " must be a real number or an array of real numbers, not " + kind};
}

// A masked array with at least one masked value.
bool has_masked_values(py::handle obj) {
  const py::module_ ma = py::module_::import("numpy.ma");
  if (!py::isinstance(obj, ma.attr("MaskedArray"))) return false;
  return py::bool_(ma.attr("getmaskarray")(obj).attr("any")());
}

}  // namespace

real_array real_input(py::handle obj, const std::string& name) {
  if (!obj || obj.is_none()) not_real(name, "None");
  const std::string type = py::str(py::type::handle_of(obj).attr("__name__"));
  py::array a;
  try {
    a = py::array::ensure(obj);
  } catch (const py::error_already_set&) {
    not_real(name, type);
  }
  if (!a) {
    PyErr_Clear();
    not_real(name, type);
  }
  // Only kinds that convert to float64 without losing a part: signed and
  // unsigned integers, floats.
  const char kind = a.dtype().kind();
  if (kind != 'i' && kind != 'u' && kind != 'f') {
    if (py::isinstance<py::array>(obj) || py::isinstance<py::list>(obj) || py::isinstance<py::tuple>(obj)) {
      const char* what = kind == 'b' ? "bool" : kind == 'c' ? "complex" : (kind == 'U' || kind == 'S') ? "text"
                       : (kind == 'M' || kind == 'm') ? "times" : "objects";
      not_real(name, std::string("an array of ") + what);
    }
    not_real(name, type);
  }
  if (has_masked_values(obj))
    fail(name + " has masked values, which hold no number: fill them first "
                "(numpy.ma.filled(a, numpy.nan) for not-a-number)");
  auto converted = real_array::ensure(a);
  if (!converted) {
    PyErr_Clear();
    not_real(name, type);
  }
  return converted;
}

// A number past the inputs given yields a null handle, which real_input reports like None, so a
// missing input gets the caller's own message.
py::handle arguments::at(int k) const {
  if (k < 1 || static_cast<std::size_t>(k) > args_.size()) return py::handle();
  return args_[static_cast<std::size_t>(k - 1)];
}

std::string arguments::python_name(int k) const {
  if (k >= 1 && static_cast<std::size_t>(k) <= names_.size()) return names_[static_cast<std::size_t>(k - 1)];
  return input_name(k);
}

real_array arguments::input(int k) const { return real_input(at(k), python_name(k)); }

double arguments::scalar(int k) const {
  // Plain Python numbers need no array.
  if (k >= 1 && static_cast<std::size_t>(k) <= args_.size()) {
    PyObject* obj = args_[static_cast<std::size_t>(k - 1)].ptr();
    if (PyFloat_CheckExact(obj)) return PyFloat_AS_DOUBLE(obj);
    if (PyLong_CheckExact(obj)) {
      // as numpy converts it: nearest double; too large for one is not real
      const double v = PyLong_AsDouble(obj);
      if (v == -1.0 && PyErr_Occurred()) {
        PyErr_Clear();
        fail(python_name(k) + " is too large for a double");
      }
      return v;
    }
  }
  const auto a = input(k);
  if (a.size() < 1) fail(input_name(k) + " must not be empty");
  return a.data()[0];
}

double arguments::finite(int k, const char* name, const char* unit) const {
  return radioprop::finite_input<arguments>(scalar(k), k, name, unit);
}

double arguments::positive(int k, const char* name, const char* unit) const {
  return radioprop::positive_input<arguments>(scalar(k), k, name, unit);
}

std::int32_t arguments::integer(int k) const { return radioprop::integer_input<arguments>(scalar(k), k); }

std::pair<std::size_t, std::size_t> arguments::shape(int k) const {
  const auto a = input(k);
  if (a.ndim() == 0) return {1, 1};
  const std::size_t rows = a.ndim() == 1 ? 1 : static_cast<std::size_t>(a.shape(0));
  const std::size_t all = static_cast<std::size_t>(a.size());
  return {rows, rows == 0 ? 0 : all / rows};
}

std::vector<double> arguments::values(int k, std::size_t n, const char* what) const {
  const auto a = input(k);
  if (static_cast<std::size_t>(a.size()) < n)
    fail(input_name(k) + " must hold at least " + what + " values");
  return radioprop::copy_of_input(a.data(), n, k);
}

double arguments::single(int k, const std::string& name) const {
  const auto a = input(k);
  if (a.size() != 1) fail(name + " must be a single number");
  return a.data()[0];
}

namespace {
// As the MEX functions see an array: rows, and every later dimension counted
// as columns; a vector has at most one row or at most one column (1 x 1 x 3
// too).
bool is_vector(const real_array& a) {
  if (a.ndim() <= 1) return true;
  const auto rows = a.shape(0);
  return rows <= 1 || a.size() / rows <= 1;
}
std::vector<double> all_values(const real_array& a) {
  return std::vector<double>(a.data(), a.data() + a.size());
}
}  // namespace

std::vector<double> arguments::vector_of(int k, const std::string& name) const {
  const auto a = input(k);
  if (!is_vector(a)) fail(name + " must be a vector");
  return all_values(a);
}

arguments::matrix_values arguments::matrix(int k, const std::string& name) const {
  const auto a = input(k);
  if (a.ndim() > 2) fail(name + " must be a matrix");
  matrix_values m;
  m.rows = a.ndim() == 2 ? static_cast<std::size_t>(a.shape(0)) : 1;
  m.cols = a.ndim() == 2 ? static_cast<std::size_t>(a.shape(1))
                         : static_cast<std::size_t>(a.size());
  m.values = all_values(a);
  return m;
}

int whole_option(const py::object& value, const std::string& name, int low, int high) {
  return radioprop::whole_option_value<arguments>(option_scalar(value, name), name, low, high);
}

double option_scalar(const py::object& value, const std::string& name) {
  const auto a = real_input(value, name);
  if (a.size() != 1) fail(name + " must be a single number");
  return a.data()[0];
}

std::vector<double> option_vector(const py::object& value, const std::string& name) {
  const auto a = real_input(value, name);
  if (!is_vector(a)) fail(name + " must be a vector");
  return all_values(a);
}

keyword_options::keyword_options(py::dict kw, std::initializer_list<const char*> known)
    : kw_(std::move(kw)) {
  // A misspelt keyword fails here even when its value is None, which has() would report as not
  // given.
  for (const auto& item : kw_) {
    const std::string name = py::str(item.first);
    bool ok = false;
    for (const char* k : known) ok = ok || name == k;
    if (!ok) fail("unknown keyword '" + name + "' (known: " + radioprop::known_list(known) + ")");
  }
}

double keyword_options::scalar(const char* name) const { return option_scalar(value(name), name); }

std::vector<double> keyword_options::vector(const char* name) const { return option_vector(value(name), name); }

std::string keyword_options::text(const char* name) const {
  const py::object v = value(name);
  if (!py::isinstance<py::str>(v)) fail(std::string(name) + " must be a string");
  return v.cast<std::string>();
}

bool keyword_options::flag(const char* name) const {
  try {
    // pybind11 converts by truth value, so 0 and 1 are accepted too, while a str ends in the
    // catch.
    return value(name).cast<bool>();
  } catch (const py::cast_error&) {
    fail(std::string(name) + " must be True or False");
  }
}

int keyword_options::whole(const char* name, int low, int high) const {
  return whole_option(value(name), name, low, high);
}

unsigned keyword_options::threads(const char* name, int /*low*/) const {
  // Absent and None become one case here, so callers need no has() test first.
  return thread_option(has(name) ? value(name) : py::object(py::none()));
}

unsigned thread_option(const py::object& threads) {
  // The environment is read here, with the GIL held: os.environ writes
  // from other Python threads hold it too.
  if (threads.is_none()) return radioprop::thread_count();
  const auto bad = [] {
    fail("threads must be a positive integer (at most " + std::to_string(radioprop::MOST_THREADS) +
         "), 0 or None");
  };
  // bool is an int in Python, but not a thread count.
  if (PyBool_Check(threads.ptr()) || !PyIndex_Check(threads.ptr())) bad();
  int overflow = 0;
  const long n = PyLong_AsLongAndOverflow(threads.ptr(), &overflow);
  if (n == -1 && PyErr_Occurred()) {
    PyErr_Clear();
    bad();
  }
  if (overflow == 0 && n == 0) return radioprop::thread_count();
  if (overflow != 0 || n < 1 || n > static_cast<long>(radioprop::MOST_THREADS)) bad();
  return static_cast<unsigned>(n);
}

}  // namespace radioprop_python
