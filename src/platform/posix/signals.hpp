// The POSIX signals as the program's requests from outside. Every signal whose default action
// ends the process (termination, hang-up, quit, the user signals, the timers, the realtime
// signals...) asks for the end; an interrupt signal is the Ctrl+Break key while a question reads
// its answer. A closed pipe on standard output is ignored, and so is a file that reaches the size
// limit: the write fails instead, as on a full disk. A fault of the program itself (a bad
// address, an abort) restores the terminal, then dies as usual. Sent by another process, the
// signals of a fault, of a closed pipe and of the size limit ask for the end like the others. A
// signal that was ignored when the program started stays ignored, as the caller asked (nohup, a
// background job of a shell without job control).
#pragma once

namespace veskar::platform {

// Readable whenever a signal has arrived that the program has not taken yet, so that a wait
// for input wakes. -1 before install_signal_handlers.
int signal_fd();

enum class Readiness {
  input,    // the descriptor has something: bytes, an end or an error that a read will tell
  nothing,  // the time ran out, or a signal came (now recorded for the safe point)
  failed,   // the descriptor cannot be waited on
};

// Waits for fd to have input, for at most timeout_ms (-1: without limit, 0: not at all), and
// wakes early for a signal. The wake-up pipe is emptied before the caller looks at what the
// signals recorded, so a signal coming in between wakes the next wait.
Readiness wait_for_input(int fd, int timeout_ms);

}  // namespace veskar::platform
