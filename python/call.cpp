/*
 * Carries a Ctrl-C from Python's signal handlers through a running core. remember_main_thread must
 * run first, because each python_interrupt compares its own thread with the stored ident. ask then
 * keeps the exception and stops the core, and raise gives it back to Python.
 */
#include "call.h"

#include <pythread.h>

namespace radioprop_python {

namespace {
unsigned long main_thread_ident = 0;
}

void remember_main_thread() {
  main_thread_ident = py::module_::import("threading").attr("main_thread")().attr("ident").cast<unsigned long>();
}

python_interrupt::python_interrupt()
    : main_thread_(PyThread_get_thread_ident() == main_thread_ident),
      next_(std::chrono::steady_clock::now() + POLL_INTERVAL) {}

python_interrupt::~python_interrupt() {
  if (type_ == nullptr && value_ == nullptr && traceback_ == nullptr) return;
  py::gil_scoped_acquire gil;
  Py_XDECREF(type_);
  Py_XDECREF(value_);
  Py_XDECREF(traceback_);
}

bool python_interrupt::ask(void* context) {
  auto* self = static_cast<python_interrupt*>(context);
  if (!self->main_thread_) return false;
  // Once an exception is held the answer stays true; another fetch would overwrite the references
  // without releasing them.
  if (self->type_ != nullptr) return true;
  const auto now = std::chrono::steady_clock::now();
  if (now < self->next_) return false;
  self->next_ = now + POLL_INTERVAL;
  py::gil_scoped_acquire gil;
  if (PyErr_CheckSignals() == 0) return false;
  PyErr_Fetch(&self->type_, &self->value_, &self->traceback_);
  if (self->type_ == nullptr) {
    self->type_ = PyExc_KeyboardInterrupt;
    Py_INCREF(self->type_);
  }
  return true;
}

void python_interrupt::raise() {
  if (type_ == nullptr) PyErr_SetNone(PyExc_KeyboardInterrupt);
  else PyErr_Restore(type_, value_, traceback_);
  // PyErr_Restore takes over the three references, so they are dropped here before the destructor
  // could release them again.
  type_ = value_ = traceback_ = nullptr;
  throw py::error_already_set();
}

}  // namespace radioprop_python
