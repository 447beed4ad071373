// Shared entry pattern of the MEX functions: count checks, checked input
// reads, output creation. Every host call of the project goes through here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "interrupt.h"
#include "interrupt_poll.h"
#include "mex.h"
#include "option_error.h"
#include "out_of_memory.h"
#include "structs.h"

namespace host {

// Raised by the checks below; turned into a host error at the entry boundary.
struct input_error {
  std::string message;
};

class gateway {
 public:
  gateway(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
      : nlhs_(nlhs), plhs_(plhs), nrhs_(nrhs), prhs_(prhs) {}

  // Whether the caller gave input k (an optional one) and asked for output k.
  bool given(int k) const { return k >= 1 && k <= nrhs_; }
  bool wanted(int k) const { return k >= 1 && k <= nlhs_; }

  // First value of input k (1-based). The input must be a non-empty real
  // double matrix.
  double scalar(int k) const;

  // First value of input k, which must be finite (and above 0 for
  // positive): otherwise "input k (name) must be a [positive ]finite number
  // of unit" (no unit part when unit is null).
  double finite(int k, const char* name, const char* unit) const;
  double positive(int k, const char* name, const char* unit) const;

  // First value of input k truncated toward zero to a 32-bit integer. NaN,
  // infinities and values outside the 32-bit range are an input error.
  std::int32_t integer(int k) const;

  // Rows and columns of input k (a real double array); more dimensions count
  // as columns.
  std::pair<std::size_t, std::size_t> shape(int k) const;

  // The first n values of input k, column-major. Fewer than n values is an
  // input error naming `what`, e.g. "input 8 must hold at least nh*nr values";
  // a copy that cannot be stored is out of memory, with its size.
  std::vector<double> values(int k, std::size_t n, const char* what) const;

  // Whole inputs, for the functions that take arrays of any size; `name` is
  // how errors call the input, e.g. "input 6 (grid)".
  double single(int k, const std::string& name) const { return scalar_input(raw(k), name); }
  std::vector<double> vector_of(int k, const std::string& name) const { return vector_input(raw(k), name); }
  real_matrix matrix(int k, const std::string& name) const { return matrix_input(raw(k), name); }
  // The options struct of input k, called "opts" in errors; none when the
  // caller did not give input k.
  option_struct options(int k, std::initializer_list<const char*> known) const {
    return given(k) ? option_struct(raw(k), "opts", known) : option_struct();
  }

  // Creates output `slot` (1-based) as an m x n real matrix holding data[0..m*n).
  void output(int slot, std::size_t m, std::size_t n, const double* data);

  // Hands a struct array (or any array) to the host as output `slot`.
  void output(int slot, struct_output& out);

  // Creates output `slot` as an m x n real matrix and returns its values for
  // the caller to fill in place: one allocation, no copy. The size is tried
  // first, so that a matrix too large is the named out-of-memory error (with
  // `what` and its size) rather than the host's own allocation failure.
  double* output_values(int slot, std::size_t m, std::size_t n, const char* what);

  [[noreturn]] static void fail(const std::string& message);

 private:
  const mxArray* input(int k) const;
  const mxArray* raw(int k) const { return given(k) ? prhs_[k - 1] : nullptr; }

  int nlhs_;
  mxArray** plhs_;
  int nrhs_;
  const mxArray** prhs_;
};

// How many inputs or outputs a function takes: one number, or a range when
// the last ones are optional.
struct count_range {
  count_range(int n) : least(n), most(n) {}  // NOLINT: a plain count converts
  count_range(int least_count, int most_count) : least(least_count), most(most_count) {}
  bool holds(int n) const { return n >= least && n <= most; }
  int least, most;
};

// Checks the two counts (inputs first) with the module's exact messages, then
// runs body(gateway&). Input errors and failed allocations become host errors;
// the host error call is made only after every C++ object of the call is gone.
template <class Body>
void run(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[], count_range inputs,
         count_range outputs, const char* input_message, const char* output_message, Body&& body);

namespace detail {
[[noreturn]] void raise(const char* message);
enum class outcome { ok, input_error, out_of_memory, out_of_memory_named, interrupted, internal_error };
}  // namespace detail

template <class Body>
void run(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[], count_range inputs,
         count_range outputs, const char* input_message, const char* output_message, Body&& body) {
  if (!inputs.holds(nrhs)) detail::raise(input_message);
  if (!outputs.holds(nlhs)) detail::raise(output_message);

  char message[512] = {0};
  detail::outcome result = detail::outcome::ok;
  try {
    gateway g(nlhs, plhs, nrhs, prhs);
    body(g);
  } catch (const input_error& e) {
    result = detail::outcome::input_error;
    e.message.copy(message, sizeof message - 1);
  } catch (const radioprop::option_error& e) {
    // The cores' options are fields of the options struct here.
    result = detail::outcome::input_error;
    e.spelled("opts.").copy(message, sizeof message - 1);
  } catch (const radioprop::interrupted&) {
    result = detail::outcome::interrupted;
  } catch (const radioprop::out_of_memory& e) {
    result = detail::outcome::out_of_memory_named;
    std::string(e.what()).copy(message, sizeof message - 1);
  } catch (const std::bad_alloc&) {
    result = detail::outcome::out_of_memory;
  } catch (const std::length_error&) {
    result = detail::outcome::out_of_memory;
  } catch (const std::exception& e) {
    result = detail::outcome::internal_error;
    std::string(e.what()).copy(message, sizeof message - 1);
  }
  // A termination request the poll met goes on, whatever the call ended with.
  detail::rethrow_host_request();
  switch (result) {
    case detail::outcome::ok:
      return;
    case detail::outcome::interrupted:
      detail::finish_interrupt();
      detail::raise("interrupted");
    case detail::outcome::out_of_memory:
      detail::raise("out of memory: the problem needs more storage than can be allocated");
    default:
      detail::raise(message);
  }
}

}  // namespace host
