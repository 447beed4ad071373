// An interrupt poll for tests: counts its asks and says stop at the ask
// numbered stop_at (never when 0).
#pragma once

#include "interrupt_poll.h"

namespace radioprop::testing {

struct stop_poll {
  int count = 0;
  int stop_at = 0;
  radioprop::interrupt_poll poll() {
    return radioprop::interrupt_poll(
        [](void* p) {
          stop_poll& s = *static_cast<stop_poll*>(p);
          return ++s.count == s.stop_at;
        },
        this);
  }
};

}  // namespace radioprop::testing
