#include "platform/windows/signals.hpp"

#include <atomic>
#include <csignal>

#include "platform/emergency_restore.hpp"
#include "platform/signals.hpp"

namespace veskar::platform {
namespace windows {
namespace {

// What the program exits with when a control event ends it, as the console's own handling of
// the event would have ended it.
constexpr UINT kControlExit = 0xC000013A;  // STATUS_CONTROL_C_EXIT
// The longest the handler holds a closing process; the system gives 5 seconds after a close
// and ends the process then in any case.
constexpr DWORD kEndSequenceWait = 4500;

// A write found waiting is cancelled again for this long, a try at a time: one cancelled just
// before it began waits all the same.
constexpr int kCancelTries = 20;
constexpr DWORD kCancelPause = 10;

std::atomic<HANDLE> g_wake{nullptr};
// The thread that writes standard output, and whether it does now; the lock keeps a cancel from
// reaching anything else that thread does.
HANDLE g_program_thread = nullptr;
SRWLOCK g_writing_lock = SRWLOCK_INIT;
bool g_writing = false;
std::atomic<bool> g_ctrl_c_is_key{false};
std::atomic<int> g_ctrl_c_keys{0};

void wake() {
  if (const HANDLE event = g_wake.load()) ::SetEvent(event);
}

// Cancels the program thread's write to standard output, if it is in one; false when it is not.
bool cancel_write() {
  ::AcquireSRWLockExclusive(&g_writing_lock);
  const bool writing = g_writing && g_program_thread != nullptr;
  if (writing) ::CancelSynchronousIo(g_program_thread);
  ::ReleaseSRWLockExclusive(&g_writing_lock);
  return writing;
}

void set_writing(bool on) {
  ::AcquireSRWLockExclusive(&g_writing_lock);
  g_writing = on;
  ::ReleaseSRWLockExclusive(&g_writing_lock);
}

// Until the write ends, or (`still` false) no longer needs to.
void cancel_write_while(bool (*still)()) {
  for (int tries = 0; tries < kCancelTries && still() && cancel_write(); ++tries) {
    ::Sleep(kCancelPause);
  }
}

VOID CALLBACK on_end_wait(PVOID, BOOLEAN) {
  cancel_write_while([] { return true; });
}

BOOL WINAPI on_control(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
      if (g_ctrl_c_is_key.load()) {
        g_ctrl_c_keys.fetch_add(1);
        wake();
      } else if (note_interrupt(SIGINT)) {
        wake_for_request();
      }
      return TRUE;
    case CTRL_BREAK_EVENT:
      if (note_interrupt(SIGBREAK)) wake_for_request();
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      // The process ends when this returns: it waits for the program, which ends the process
      // itself (die_by) once its end sequence has run.
      if (note_termination(SIGTERM)) wake_for_request();
      ::Sleep(kEndSequenceWait);
      emergency_restore();
      return FALSE;
    default:
      return FALSE;
  }
}

LONG WINAPI on_fault(EXCEPTION_POINTERS*) {
  emergency_restore();
  return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

HANDLE wake_event() {
  return g_wake.load();
}

void wake_for_request() {
  wake();
  cancel_write_while(termination_pending);
}

CancellableWrite::CancellableWrite(DWORD wait_ms) {
  set_writing(true);
  if (wait_ms != INFINITE && !::CreateTimerQueueTimer(&timer_, nullptr, on_end_wait, nullptr,
                                                      wait_ms, 0, WT_EXECUTEONLYONCE)) {
    timer_ = nullptr;
  }
}

CancellableWrite::~CancellableWrite() {
  set_writing(false);
  // Waits for a cancel under way, so that none reaches what the thread does next.
  if (timer_ != nullptr) ::DeleteTimerQueueTimer(nullptr, timer_, INVALID_HANDLE_VALUE);
}

void set_ctrl_c_is_key(bool on) {
  g_ctrl_c_is_key.store(on);
}

int take_ctrl_c_keys() {
  return g_ctrl_c_keys.exchange(0);
}

}  // namespace windows

void install_signal_handlers() {
  using namespace windows;
  if (g_wake.load() != nullptr) return;
  // Auto-reset: a wait that wakes takes the event, and the requests themselves are in flags.
  g_wake.store(::CreateEventW(nullptr, FALSE, FALSE, nullptr));
  ::DuplicateHandle(::GetCurrentProcess(), ::GetCurrentThread(), ::GetCurrentProcess(),
                    &g_program_thread, 0, FALSE, DUPLICATE_SAME_ACCESS);
  ::SetConsoleCtrlHandler(on_control, TRUE);
  ::SetUnhandledExceptionFilter(on_fault);
}

void die_by(int) {
  ::ExitProcess(windows::kControlExit);
}

}  // namespace veskar::platform
