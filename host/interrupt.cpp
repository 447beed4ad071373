#include "interrupt.h"

#if defined(MATLAB_DEFAULT_RELEASE) || defined(MATLAB_MEX_FILE)
// MATLAB keeps Ctrl-C pending for the extension to see (libut).
extern "C" bool utIsInterruptPending();
#else
#include "quit.h"
#endif

namespace host {

namespace {
bool ask_host(void*) {
#if defined(MATLAB_DEFAULT_RELEASE) || defined(MATLAB_MEX_FILE)
  return utIsInterruptPending();
#else
  return octave_signal_caught != 0 || octave_interrupt_state > 0;
#endif
}
}  // namespace

radioprop::interrupt_poll interrupt_poll() { return radioprop::interrupt_poll(ask_host, nullptr); }

}  // namespace host
