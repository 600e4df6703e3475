// The page has no signals: nothing from outside asks the program to end, to stop or to break
// off, so every safe point passes at once and there is no wake-up descriptor to poll.
#include <cstdlib>

#include "platform/signals.hpp"

namespace veskar::platform {

void install_signal_handlers() {}

void check_termination() {}

void set_continue_hook(void (*)(void*), void*) {}

bool take_interrupt() {
  return false;
}

int signal_fd() {
  return -1;
}

void set_emergency_restore(void (*)() noexcept) {}

void die_by(int signal) {
  std::_Exit(128 + signal);
}

}  // namespace veskar::platform
