// The host's Ctrl-C state, handed to the cores as a poll.
#pragma once

#include "interrupt_poll.h"

namespace host {

// Asks the host whether the user pressed Ctrl-C; call it on the host's own
// thread only. host::run turns the cores' radioprop::interrupted into the
// host error "interrupted".
radioprop::interrupt_poll interrupt_poll();

namespace detail {
// After a core stopped on the poll, with every object of the call gone:
// lets a request to end the host (a termination signal seen by the poll)
// go on by rethrowing it, otherwise marks the interrupt as handled, so that
// the next statement runs normally.
void finish_interrupt();
}  // namespace detail

}  // namespace host
