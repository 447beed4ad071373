#include "structs.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "gateway.h"
#include "input_checks.h"
#include "threads.h"

namespace host {

namespace {

// Null is tested first because gateway::raw passes it for an input that was not given; that case
// gets the same message as a wrong type.
void require_real(const mxArray* a, const std::string& name) {
  if (a == nullptr || !mxIsDouble(a) || mxIsComplex(a) || mxIsSparse(a))
    gateway::fail(name + " must be a real double array");
}

// Shapes are read by rows and columns only: Octave allocates the dimension
// array of a struct field on each mxGetNumberOfDimensions and never frees it.
// mxGetN counts the trailing dimensions together, so rows * columns is every
// value of the array, whatever its number of dimensions.
bool is_vector(const mxArray* a) { return mxGetM(a) <= 1 || mxGetN(a) <= 1; }

}  // namespace

real_matrix matrix_input(const mxArray* a, const std::string& name) {
  require_real(a, name);
  // A function's own input is a plain array whose dimensions cost nothing to
  // ask (only struct fields allocate them); an N-D array read as a matrix
  // would give a silently different grid.
  if (mxGetNumberOfDimensions(a) != 2) gateway::fail(name + " must be a matrix");
  real_matrix m;
  m.rows = mxGetM(a);
  m.cols = mxGetN(a);
  const double* data = mxGetPr(a);
  // Host storage is column-major already, so a straight copy keeps the layout real_matrix
  // promises.
  m.values.assign(data, data + m.rows * m.cols);
  return m;
}

double scalar_input(const mxArray* a, const std::string& name) {
  require_real(a, name);
  if (mxGetNumberOfElements(a) != 1) gateway::fail(name + " must be a single number");
  return mxGetPr(a)[0];
}

std::vector<double> vector_input(const mxArray* a, const std::string& name) {
  require_real(a, name);
  // Rows or columns of at most 1 pass, so 1 x 5, 5 x 1 and empty arrays are accepted and 2 x 3 is
  // not. A 1 x 2 x 3 array counts as 1 x 6 and gives six values.
  if (!is_vector(a)) gateway::fail(name + " must be a vector");
  const double* data = mxGetPr(a);
  return std::vector<double>(data, data + mxGetNumberOfElements(a));
}

std::optional<std::vector<double>> field_values(const mxArray* s, const char* field, const std::string& name) {
  const mxArray* a = mxGetField(s, 0, field);
  if (a == nullptr) return std::nullopt;
  require_real(a, name);
  const double* data = mxGetPr(a);
  return std::vector<double>(data, data + mxGetNumberOfElements(a));
}

// Checks every field name up front, so a misspelt option is an error instead of being silently
// left at its default. Only the pointer is kept: the host's struct must outlive this object.
option_struct::option_struct(const mxArray* a, const std::string& name,
                             std::initializer_list<const char*> known)
    : struct_(a), name_(name) {
  if (a == nullptr || !mxIsStruct(a) || mxGetNumberOfElements(a) != 1)
    gateway::fail(name + " must be a 1 x 1 struct of options");
  const int n = mxGetNumberOfFields(a);
  for (int k = 0; k < n; ++k) {
    const std::string field = mxGetFieldNameByNumber(a, k);
    if (std::none_of(known.begin(), known.end(), [&](const char* f) { return field == f; })) {
      gateway::fail(name + " has an unknown field '" + field + "' (known: " + radioprop::known_list(known) + ")");
    }
  }
}

// False for every field when no options were given, so callers can test fields without first
// asking whether the struct exists.
bool option_struct::has(const char* field) const {
  return struct_ != nullptr && mxGetField(struct_, 0, field) != nullptr;
}

const mxArray* option_struct::field_value(const char* field) const {
  const mxArray* v = struct_ != nullptr ? mxGetField(struct_, 0, field) : nullptr;
  if (v == nullptr) gateway::fail(name(field) + " is not given");
  return v;
}

double option_struct::scalar(const char* field) const {
  return scalar_input(field_value(field), name(field));
}

std::vector<double> option_struct::vector(const char* field) const {
  return vector_input(field_value(field), name(field));
}

std::string option_struct::text(const char* field) const {
  const mxArray* v = field_value(field);
  // Several rows are refused, but an empty char array passes and reads as empty text.
  if (!mxIsChar(v) || mxGetM(v) > 1) gateway::fail(name(field) + " must be a character string");
  // The host allocates this copy, so it goes back through mxFree once the std::string holds the
  // text.
  char* s = mxArrayToString(v);
  if (s == nullptr) throw std::bad_alloc();
  std::string out(s);
  mxFree(s);
  return out;
}

bool option_struct::flag(const char* field) const {
  const mxArray* v = field_value(field);
  // The count is checked first, so that element [0] exists in the reads below.
  if (mxGetNumberOfElements(v) != 1 || !(mxIsLogical(v) || mxIsDouble(v)) || mxIsComplex(v))
    gateway::fail(name(field) + " must be true or false");
  if (mxIsLogical(v)) return mxGetLogicals(v)[0];
  const double d = mxGetPr(v)[0];
  // NaN differs from both 0 and 1, so it is refused here along with values such as 2.
  if (d != 0.0 && d != 1.0) gateway::fail(name(field) + " must be true or false");
  return d != 0.0;
}

int option_struct::whole(const char* field, int low, int high) const {
  return radioprop::whole_option_value<gateway>(scalar(field), name(field), low, high);
}

unsigned option_struct::threads(const char* field, int low) const {
  // An absent field gives 0 even when low is above 0; the range applies only to a value the caller
  // wrote.
  return has(field) ? static_cast<unsigned>(whole(field, low, static_cast<int>(radioprop::MOST_THREADS))) : 0u;
}

struct_output::struct_output(std::size_t n, std::initializer_list<const char*> fields)
    : struct_output(n, std::vector<const char*>(fields)) {}

struct_output::struct_output(std::size_t n, std::vector<const char*> fields) {
  array_ = mxCreateStructMatrix(1, n, static_cast<int>(fields.size()), fields.data());
  if (array_ == nullptr) throw std::bad_alloc();
}

// Frees the array if an exception ends the call before release(); afterwards array_ is null and
// nothing happens.
struct_output::~struct_output() {
  if (array_ != nullptr) mxDestroyArray(array_);
}

void struct_output::set(std::size_t i, const char* field, double value) {
  set(i, field, 1, 1, &value);
}

void struct_output::set(std::size_t i, const char* field, std::size_t rows, std::size_t cols,
                        const double* data) {
  mxArray* m = mxCreateDoubleMatrix(rows, cols, mxREAL);
  if (m == nullptr) throw std::bad_alloc();
  // With no elements data is not read, so it may be null.
  if (rows * cols > 0) std::copy_n(data, rows * cols, mxGetPr(m));
  // The struct now owns m and frees it with itself. mxSetField does not free a value it replaces,
  // so set each field of an element once.
  mxSetField(array_, i, field, m);
}

void struct_output::set(std::size_t i, const char* field, const char* text) {
  mxArray* m = mxCreateString(text);
  if (m == nullptr) throw std::bad_alloc();
  mxSetField(array_, i, field, m);
}

// Ownership of value passes to the struct; the caller must not destroy it afterwards.
void struct_output::set(std::size_t i, const char* field, mxArray* value) { mxSetField(array_, i, field, value); }

mxArray* struct_output::release() {
  mxArray* a = array_;
  // Clearing the pointer keeps the destructor from destroying an array the host now holds.
  array_ = nullptr;
  return a;
}

}  // namespace host
