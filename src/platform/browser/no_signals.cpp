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

// The scopes nest as on any host, though no interrupt ever comes to give them a meaning.
namespace {
bool g_interrupt_is_break = false;
}

InterruptIsBreakKey::InterruptIsBreakKey() noexcept : previous_(g_interrupt_is_break) {
  g_interrupt_is_break = true;
}

InterruptIsBreakKey::~InterruptIsBreakKey() {
  g_interrupt_is_break = previous_;
}

int signal_fd() {
  return -1;
}

void set_emergency_restore(void (*)() noexcept) {}

void die_by(int signal) {
  std::_Exit(128 + signal);
}

}  // namespace veskar::platform
