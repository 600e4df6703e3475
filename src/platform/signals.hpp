// Signals. Termination and hang-up end the program through its end sequence: the handler only
// records the signal, and the program turns it into TerminationRequested at its next safe point
// (a key wait, a host file call). An interrupt signal stands for the Ctrl+Break key. A closed
// pipe on standard output is ignored. Fatal signals restore the terminal, then die as usual.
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

// Readable whenever a signal has arrived that the program has not taken yet, so a key wait can
// poll on it beside the terminal.
int signal_fd();

// Called from a fatal signal handler: must restore the terminal with async-signal-safe calls
// only. One hook; the terminal sets it while it is in raw mode.
void set_emergency_restore(void (*restore)() noexcept);

// Puts the default disposition back and raises the signal again, so the caller sees the usual
// status of death by that signal.
[[noreturn]] void die_by(int signal);

}  // namespace veskar::platform
