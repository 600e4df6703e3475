// Requests from outside the program: to end it, to draw the screen again after a stop, the
// Ctrl+Break key. Each host turns its own events into them (the POSIX signals, the console
// control events of Windows; the page has none). A handler only records the request, and the
// program takes it at its next safe point (a key wait, a host file call), where a termination
// becomes TerminationRequested and ends the run through its end sequence. An interrupt (Ctrl+Break
// on the PC) stands for the break key while a question reads its answer, and asks for the end like
// the others at any other time.
#pragma once

#include <functional>

namespace veskar::platform {

// `signal` is the host's number of what asked for the end (a POSIX signal, or the number of the
// Windows C runtime's signal that stands for a console control event).
struct TerminationRequested {
  int signal;
};

// Defined by each host's part: its handlers installed, with what it ignored at start left
// ignored.
void install_signal_handlers();

// Defined by each host's part: ends the process as the request would have ended it without a
// handler (on POSIX, the default disposition back and the signal raised again), so the caller
// sees the usual status of that death.
[[noreturn]] void die_by(int signal);

// The program's safe point, called at every key wait and host file call: first, after a stop
// and continue (job control) or a new window size, the continue hook; then, once for every
// request to end, TerminationRequested.
void safe_point();

// The half of the safe point that ends the run, for a place where the screen must not be drawn
// again: a write to standard output. Throws TerminationRequested once for a pending request.
void termination_point();

// A request to end waits for the next safe point.
bool termination_pending() noexcept;
// A request to end has been taken: the end sequence it began is running, and nothing may keep
// it waiting for long.
bool termination_taken() noexcept;

// Run at the safe point after the program was stopped and continued, or after the window changed
// its size: puts the terminal back into the program's modes and draws the screen again. The stop
// itself gives the terminal back (the emergency restore) before the process stops.
void set_continue_hook(std::function<void()> hook);

// While one lives, an interrupt is the Ctrl+Break key, put into the type-ahead; the answer editor
// holds one while it reads an answer. Ctrl+Break means nothing anywhere else, so there an
// interrupt ends the run as a termination does. Scopes may nest.
class InterruptIsBreakKey {
 public:
  InterruptIsBreakKey() noexcept;
  ~InterruptIsBreakKey();
  InterruptIsBreakKey(const InterruptIsBreakKey&) = delete;
  InterruptIsBreakKey& operator=(const InterruptIsBreakKey&) = delete;

 private:
  bool previous_;
};

// For the hosts' handlers, which may run in a signal handler or on a thread of their own: each
// touches lock-free atomics only. True when the request is new, so the handler wakes the wait in
// progress; only the first request to end counts, so a later one must not wake a wait for
// nothing.
bool note_termination(int signal) noexcept;
// An interrupt: the break key while an InterruptIsBreakKey lives, else a request to end.
bool note_interrupt(int signal) noexcept;
bool note_redraw() noexcept;

// For the hosts' key sources: takes a pending break key; true at most once per interrupt.
bool take_interrupt() noexcept;

// Every request forgotten, noted or taken, and no InterruptIsBreakKey in force, as at the start
// of the process: for a process that runs more than one program in turn, as the tests do with
// their cases. Not while a handler may note a request.
void forget_requests() noexcept;

}  // namespace veskar::platform
