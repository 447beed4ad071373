// The host's Ctrl-C state, handed to the cores as a poll.
#pragma once

#include "interrupt_poll.h"

namespace host {

// Asks the host whether the user pressed Ctrl-C; call it on the host's own
// thread only. host::run turns the cores' radioprop::interrupted into the
// host error "interrupted".
radioprop::interrupt_poll interrupt_poll();

namespace detail {
// With every object of the call gone: a request to end the host that the
// poll met (a termination signal) goes on, rethrown.
void rethrow_host_request();
// After a core stopped on the poll: rethrow_host_request, else the
// interrupt is marked handled, so that the next statement runs normally.
void finish_interrupt();
}  // namespace detail

}  // namespace host
