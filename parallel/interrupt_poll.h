// A way for long work to ask its caller whether to stop (Ctrl-C in the host).
#pragma once

#include <stdexcept>

namespace radioprop {

// Thrown by a core when its caller asked it to stop.
struct interrupted : std::runtime_error {
  interrupted() : std::runtime_error("interrupted") {}
};

// Asked between units of long work (planes, columns, rays, a few hundred
// steps), on the thread that made the call only: hosts allow their interrupt
// state to be read there. Empty: never stop.
class interrupt_poll {
 public:
  interrupt_poll() = default;
  interrupt_poll(bool (*ask)(void*), void* context) : ask_(ask), context_(context) {}

  bool requested() const { return ask_ != nullptr && ask_(context_); }
  void check() const {
    if (requested()) throw interrupted();
  }

 private:
  bool (*ask_)(void*) = nullptr;
  void* context_ = nullptr;
};

}  // namespace radioprop
