// Signals. Every signal whose default action ends the process (termination, hang-up, quit, the
// user signals, the timers, the realtime signals...) ends the program through its end sequence:
// the handler only records the signal, and the program turns it into TerminationRequested at
// its next safe point (a key wait, a host file call). An interrupt signal stands for the
// Ctrl+Break key while a question reads its answer, and is a termination like the others at any
// other time. A closed pipe on standard output is ignored, and so is a file that reaches the
// size limit: the write fails instead, as on a full disk. A fault of the program itself (a bad
// address, an abort) restores the terminal, then dies as usual; the same signal sent by another
// process is a termination. A signal that was ignored when the program started stays ignored,
// as the caller asked (nohup, a background job of a shell without job control).
#pragma once

namespace veskar::platform {

struct TerminationRequested {
  int signal;
};

void install_signal_handlers();

// The program's safe point, called at every key wait and host file call: runs the continue
// hook after a stop (job control) and the program was continued, then throws
// TerminationRequested once for a termination or hang-up signal that arrived.
void check_termination();

// Run at the safe point after the program was stopped and continued, or after the window changed
// its size: puts the terminal back into the program's modes and draws the screen again. The
// stop itself restores the terminal (through the emergency restore) before the process stops.
void set_continue_hook(void (*hook)(void* context), void* context);

// Takes a pending interrupt signal (the Ctrl+Break key); true at most once per signal.
bool take_interrupt();

// While one lives, an interrupt signal is the Ctrl+Break key, put into the type-ahead; the
// answer editor holds one while it reads an answer. Ctrl+Break means nothing anywhere else, so
// there an interrupt ends the run as a termination signal does. Scopes may nest.
class InterruptIsBreakKey {
 public:
  InterruptIsBreakKey() noexcept;
  ~InterruptIsBreakKey();
  InterruptIsBreakKey(const InterruptIsBreakKey&) = delete;
  InterruptIsBreakKey& operator=(const InterruptIsBreakKey&) = delete;

 private:
  bool previous_;
};

// Readable whenever a signal has arrived that the program has not taken yet, so a key wait can
// poll on it beside the terminal. -1 before install_signal_handlers.
int signal_fd();

// Called from a fatal signal handler: must restore the terminal with async-signal-safe calls
// only. One hook; the terminal sets it while it is in raw mode.
void set_emergency_restore(void (*restore)() noexcept);

// Puts the default disposition back and raises the signal again, so the caller sees the usual
// status of death by that signal.
[[noreturn]] void die_by(int signal);

}  // namespace veskar::platform
