/*
 * Reads the caller's inputs and creates the outputs for one host call. The numbered reads defined
 * here pass through input(), which checks the type before a value is touched, and failed checks
 * leave as input_error. Nothing here raises a host error directly except detail::raise, which run
 * calls after the body has unwound. Outputs are stored in plhs_ by 1-based slot.
 */
#include "gateway.h"

#include "input_checks.h"

#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <limits>
#include <new>
#include <stdexcept>

namespace host {

namespace detail {
void raise(const char* message) {
  mexErrMsgTxt(message);
  // mexErrMsgTxt does not return; keep the compiler and sanitizers sure of it.
  std::abort();
}
}  // namespace detail

void gateway::fail(const std::string& message) { throw input_error{message}; }

// A k outside 1..nrhs_ becomes null and fails with the same message as a wrong type, so the reads
// built on this need no count check.
const mxArray* gateway::input(int k) const {
  const mxArray* a = (k >= 1 && k <= nrhs_) ? prhs_[k - 1] : nullptr;
  if (a == nullptr || !mxIsDouble(a) || mxIsComplex(a) || mxIsSparse(a))
    fail(radioprop::input_name(k) + " must be a real double matrix");
  return a;
}

double gateway::scalar(int k) const {
  const mxArray* a = input(k);
  // Only emptiness is refused: a larger matrix passes and its first value is used, whereas
  // single() demands exactly one.
  if (mxGetNumberOfElements(a) < 1) fail(radioprop::input_name(k) + " must not be empty");
  return mxGetPr(a)[0];
}

double gateway::finite(int k, const char* name, const char* unit) const {
  return radioprop::finite_input<gateway>(scalar(k), k, name, unit);
}

double gateway::positive(int k, const char* name, const char* unit) const {
  return radioprop::positive_input<gateway>(scalar(k), k, name, unit);
}

std::int32_t gateway::integer(int k) const { return radioprop::integer_input<gateway>(scalar(k), k); }

std::pair<std::size_t, std::size_t> gateway::shape(int k) const {
  const mxArray* a = input(k);
  return {mxGetM(a), mxGetN(a)};
}

std::vector<double> gateway::values(int k, std::size_t n, const char* what) const {
  const mxArray* a = input(k);
  // Extra values are ignored, and n = 0 accepts an empty matrix.
  if (mxGetNumberOfElements(a) < n)
    fail(radioprop::input_name(k) + " must hold at least " + what + " values");
  return radioprop::copy_of_input(mxGetPr(a), n, k);
}

void gateway::output(int slot, std::size_t m, std::size_t n, const double* data) {
  // Slot 1 is valid even when nlhs_ is 0, since the host still takes one result for ans.
  if (slot < 1 || slot > std::max(nlhs_, 1)) throw std::logic_error("output slot out of range");
  mxArray* a = nullptr;
  try {
    a = mxCreateDoubleMatrix(m, n, mxREAL);
  } catch (const std::bad_alloc&) {
  }
  // A null return and a caught bad_alloc both end here; the size is computed in double so that it
  // cannot wrap.
  if (a == nullptr)
    throw radioprop::out_of_memory("out of memory: output " + std::to_string(slot) + " needs " +
                                   std::to_string(m) + " x " + std::to_string(n) + " values" +
                                   radioprop::about_gigabytes(8.0 * static_cast<double>(m) *
                                                              static_cast<double>(n)));
  plhs_[slot - 1] = a;
  if (m * n > 0) std::copy_n(data, m * n, mxGetPr(a));
}

void gateway::output(int slot, struct_output& out) {
  // Checked before release(), so on a throw the struct_output still owns its array and frees it.
  if (slot < 1 || slot > std::max(nlhs_, 1)) throw std::logic_error("output slot out of range");
  plhs_[slot - 1] = out.release();
}

double* gateway::output_values(int slot, std::size_t m, std::size_t n, const char* what) {
  if (slot < 1 || slot > std::max(nlhs_, 1)) throw std::logic_error("output slot out of range");
  const auto too_large = [&] {
    return radioprop::out_of_memory("out of memory: " + std::string(what) + " needs " + std::to_string(m) +
                                    " x " + std::to_string(n) + " values" +
                                    radioprop::about_gigabytes(8.0 * static_cast<double>(m) *
                                                               static_cast<double>(n)));
  };
#ifdef octave_mex_h
  // Octave copies a returned matrix into an array of its own: at the return
  // the storage is needed twice.
  constexpr std::size_t copies = 2;
#else
  constexpr std::size_t copies = 1;
#endif
  // Dividing keeps the test itself from wrapping. With a 64-bit size_t and two copies, m = n =
  // 2^30 would need 2^64 bytes, which wraps to 0; here the limit for m is 2^30 - 1, so it is
  // refused. The n != 0 test guards the division.
  if (n != 0 && m > std::numeric_limits<std::size_t>::max() / sizeof(double) / copies / n) throw too_large();
  // The host's allocator ends the call with its own message when it fails:
  // ask for the storage here first, and give it back before the host takes it.
  if (m * n > 0) {
    void* probe = std::malloc(copies * m * n * sizeof(double));
    if (probe == nullptr) throw too_large();
    std::free(probe);
  }
  mxArray* a = nullptr;
  try {
    a = mxCreateDoubleMatrix(m, n, mxREAL);
  } catch (const std::bad_alloc&) {
  }
  if (a == nullptr) throw too_large();
  plhs_[slot - 1] = a;
  return mxGetPr(a);
}

}  // namespace host
