// The console control events as the program's requests from outside. Ctrl+Break is the
// interrupt: the Ctrl+Break key while a question reads its answer, a request to end anywhere
// else. Ctrl+C is the key 03h where the keys come from the console (a console that reports it as
// an event rather than a key, as wine's does, has it put into the type-ahead), and the
// interrupt where they do not. Closing the window, logging off and shutting down ask for the
// end: the handler holds the process until the end sequence has run (files flushed and closed,
// the console's modes put back), within the time the system gives.
#pragma once

#include "platform/windows/win32.hpp"

namespace veskar::platform::windows {

// Set whenever a request from outside has come that a wait has not seen yet: a wait for input
// waits on it beside its handle. Null before install_signal_handlers.
HANDLE wake_event();

// Whether the console's keys are being read, which makes Ctrl+C a key; and the Ctrl+C keys
// that came as events since the last look.
void set_ctrl_c_is_key(bool on);
int take_ctrl_c_keys();

// A write to standard output or to the console, which a pipe that nobody empties or a console
// whose output is paused keeps waiting for good. While one lives, a request to end cancels the
// write that the program's thread waits in (it fails with ERROR_OPERATION_ABORTED); given a
// wait, the write is cancelled once that has run out as well. Only the thread that installed the
// handlers writes so.
class CancellableWrite {
 public:
  explicit CancellableWrite(DWORD wait_ms = INFINITE);
  ~CancellableWrite();
  CancellableWrite(const CancellableWrite&) = delete;
  CancellableWrite& operator=(const CancellableWrite&) = delete;

 private:
  HANDLE timer_ = nullptr;
};

// What the handler does once it has noted a request from outside: wakes the wait in progress
// and, for a request to end, cancels the write that waits (CancellableWrite). For the handler,
// and for the tests that stand in for it.
void wake_for_request();

}  // namespace veskar::platform::windows
