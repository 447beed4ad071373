#include "interrupt.h"

#include <exception>

#if defined(MATLAB_DEFAULT_RELEASE) || defined(MATLAB_MEX_FILE)
#define RADIOPROP_MATLAB_HOST 1
// MATLAB keeps Ctrl-C pending for the extension to see (libut).
extern "C" bool utIsInterruptPending();
extern "C" bool utSetInterruptPending(bool);
#else
#include "quit.h"
#include "sighandlers.h"
#endif

namespace host {

namespace {

#if !defined(RADIOPROP_MATLAB_HOST)
// A host exception met while answering other signals (Octave's request to
// exit on SIGTERM or SIGHUP), kept until the call has unwound. Host thread only.
std::exception_ptr pending_host_exception;
#endif

bool ask_host(void*) {
#if defined(RADIOPROP_MATLAB_HOST)
  return utIsInterruptPending();
#else
  // Octave's signal watcher raises octave_interrupt_state on Ctrl-C; other
  // signals (a child ending, a termination request) only set
  // octave_signal_caught and wait for the interpreter to answer them.
  if (octave_interrupt_state > 0) return true;
  if (octave_signal_caught != 0) {
    octave_signal_caught = 0;
    try {
      octave::respond_to_pending_signals();
    } catch (...) {
      pending_host_exception = std::current_exception();
      return true;
    }
    return octave_interrupt_state > 0;
  }
  return false;
#endif
}

}  // namespace

radioprop::interrupt_poll interrupt_poll() { return radioprop::interrupt_poll(ask_host, nullptr); }

namespace detail {
void rethrow_host_request() {
#if !defined(RADIOPROP_MATLAB_HOST)
  if (pending_host_exception) {
    std::exception_ptr e = pending_host_exception;
    pending_host_exception = nullptr;
    std::rethrow_exception(e);
  }
#endif
}

void finish_interrupt() {
  rethrow_host_request();
#if defined(RADIOPROP_MATLAB_HOST)
  utSetInterruptPending(false);
#else
  if (octave_interrupt_state > 0) octave_interrupt_state = 0;
#endif
}
}  // namespace detail

}  // namespace host
