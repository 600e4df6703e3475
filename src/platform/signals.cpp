#include "platform/signals.hpp"

#include <atomic>
#include <utility>

namespace veskar::platform {
namespace {

// Written by the handlers, read by the program.
std::atomic<int> g_termination{0};  // the signal; negated once it has been taken
std::atomic<int> g_interrupts{0};
std::atomic<bool> g_redraw{false};
std::atomic<bool> g_interrupt_is_key{false};

std::function<void()>& continue_hook() {
  static std::function<void()> hook;
  return hook;
}

}  // namespace

bool note_termination(int signal) noexcept {
  int expected = 0;
  return g_termination.compare_exchange_strong(expected, signal);
}

bool note_interrupt(int signal) noexcept {
  if (!g_interrupt_is_key.load()) return note_termination(signal);
  g_interrupts.fetch_add(1);
  return true;
}

bool note_redraw() noexcept {
  g_redraw.store(true);
  return true;
}

bool take_interrupt() noexcept {
  int pending = g_interrupts.load();
  while (pending > 0) {
    if (g_interrupts.compare_exchange_weak(pending, pending - 1)) return true;
  }
  return false;
}

void set_continue_hook(std::function<void()> hook) {
  continue_hook() = std::move(hook);
}

void safe_point() {
  if (g_redraw.exchange(false) && continue_hook()) continue_hook()();
  termination_point();
}

void termination_point() {
  // The request is taken once (the flag keeps it, negated): the end sequence that follows must
  // not be cut short by a second one.
  int signal = g_termination.load();
  if (signal > 0 && g_termination.compare_exchange_strong(signal, -signal)) {
    throw TerminationRequested{signal};
  }
}

bool termination_pending() noexcept {
  return g_termination.load() > 0;
}

bool termination_taken() noexcept {
  return g_termination.load() < 0;
}

void forget_requests() noexcept {
  g_termination.store(0);
  g_interrupts.store(0);
  g_redraw.store(false);
  g_interrupt_is_key.store(false);
}

InterruptIsBreakKey::InterruptIsBreakKey() noexcept
    : previous_(g_interrupt_is_key.exchange(true)) {}

InterruptIsBreakKey::~InterruptIsBreakKey() {
  g_interrupt_is_key.store(previous_);
}

}  // namespace veskar::platform
