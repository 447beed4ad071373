// The host's Ctrl-C state, handed to the cores as a poll.
#pragma once

#include "interrupt_poll.h"

namespace host {

// Asks the host whether the user pressed Ctrl-C; call it on the host's own
// thread only. host::run turns the cores' radioprop::interrupted into the
// host error "interrupted".
radioprop::interrupt_poll interrupt_poll();

}  // namespace host
