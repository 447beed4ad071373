// What every Python call shares: results handed to numpy without a copy,
// the errors of the cores as Python exceptions, the Ctrl-C poll.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <chrono>
#include <cstddef>
#include <new>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "arguments.h"
#include "interrupt_poll.h"
#include "option_error.h"

namespace radioprop_python {

inline constexpr const char* OUT_OF_MEMORY =
    "out of memory: the problem needs more storage than can be allocated";

// A column-major array of the given shape that owns the values.
inline py::array fortran_array(std::vector<double>&& values, const std::vector<std::size_t>& dims) {
  auto* owned = new std::vector<double>(std::move(values));
  py::capsule free_when_done(owned, [](void* p) { delete static_cast<std::vector<double>*>(p); });
  std::vector<py::ssize_t> shape, strides;
  py::ssize_t stride = static_cast<py::ssize_t>(sizeof(double));
  for (std::size_t d : dims) {
    shape.push_back(static_cast<py::ssize_t>(d));
    strides.push_back(stride);
    stride *= static_cast<py::ssize_t>(d);
  }
  return py::array_t<double>(shape, strides, owned->data(), free_when_done);
}

// An m x n column-major array that owns the values.
inline py::array matrix(std::vector<double>&& values, std::size_t m, std::size_t n) {
  return fortran_array(std::move(values), {m, n});
}

inline py::array vector(std::vector<double>&& values) {
  auto* owned = new std::vector<double>(std::move(values));
  py::capsule free_when_done(owned, [](void* p) { delete static_cast<std::vector<double>*>(p); });
  return py::array_t<double>(static_cast<py::ssize_t>(owned->size()), owned->data(), free_when_done);
}

// The Ctrl-C poll of one call. The cores ask it on the calling thread only,
// with the GIL released; signals reach Python on the main thread alone, so
// elsewhere it never asks. On the main thread it takes the GIL at most every
// POLL_INTERVAL and lets Python run its signal handlers; an exception they
// raise (KeyboardInterrupt) is kept and raised when the core has stopped.
class python_interrupt {
 public:
  static constexpr std::chrono::milliseconds POLL_INTERVAL{20};

  python_interrupt();
  ~python_interrupt();
  python_interrupt(const python_interrupt&) = delete;
  python_interrupt& operator=(const python_interrupt&) = delete;

  radioprop::interrupt_poll poll() { return radioprop::interrupt_poll(&ask, this); }
  // The poll has taken a signal that is still to be raised.
  bool pending() const { return type_ != nullptr; }
  // With the GIL held: raise what the signal handlers raised, or
  // KeyboardInterrupt when there is nothing.
  [[noreturn]] void raise();

 private:
  static bool ask(void* self);

  bool main_thread_;
  std::chrono::steady_clock::time_point next_;
  PyObject* type_ = nullptr;
  PyObject* value_ = nullptr;
  PyObject* traceback_ = nullptr;
};

// Called once at import: the thread on which Python runs signal handlers.
void remember_main_thread();

// Runs body() with the GIL held and turns the failures of a call into Python
// exceptions: bad input ValueError with its message, input of a kind that
// is no number TypeError (the cores' options
// named as keywords), out of memory
// MemoryError, an interrupted core KeyboardInterrupt (or what the signal
// handler raised), other failures RuntimeError. A signal the poll has taken
// goes first, whatever else the call ended with: it is never lost.
template <class Body>
auto guarded(Body&& body, python_interrupt* interrupt = nullptr) -> decltype(body()) {
  const auto raise_pending = [interrupt] {
    if (interrupt != nullptr && interrupt->pending()) interrupt->raise();
  };
  try {
    try {
      if constexpr (std::is_void_v<decltype(body())>) {
        body();
        raise_pending();
      } else {
        auto result = body();
        raise_pending();
        return result;
      }
    } catch (const py::error_already_set&) {
      throw;
    } catch (...) {
      raise_pending();
      throw;
    }
  } catch (const input_error& e) {
    throw py::value_error(e.message);
  } catch (const type_error& e) {
    throw py::type_error(e.message);
  } catch (const radioprop::option_error& e) {
    // The cores' options are keywords here.
    throw py::value_error(e.spelled(""));
  } catch (const radioprop::interrupted&) {
    if (interrupt != nullptr) interrupt->raise();
    PyErr_SetNone(PyExc_KeyboardInterrupt);
    throw py::error_already_set();
  } catch (const std::bad_alloc& e) {
    // The cores name the storage that was too large where they know it.
    const std::string what = e.what();
    PyErr_SetString(PyExc_MemoryError,
                    what.rfind("out of memory", 0) == 0 ? what.c_str() : OUT_OF_MEMORY);
    throw py::error_already_set();
  } catch (const std::length_error&) {
    PyErr_SetString(PyExc_MemoryError, OUT_OF_MEMORY);
    throw py::error_already_set();
  } catch (const py::error_already_set&) {
    throw;
  } catch (const std::invalid_argument& e) {
    // e.g. RADIOPROP_THREADS that is not a thread count
    throw py::value_error(e.what());
  } catch (const std::exception& e) {
    PyErr_SetString(PyExc_RuntimeError, e.what());
    throw py::error_already_set();
  }
}

}  // namespace radioprop_python
