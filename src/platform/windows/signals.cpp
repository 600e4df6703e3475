#include "platform/windows/signals.hpp"

#include <atomic>
#include <csignal>

#include "platform/signals.hpp"
#include "platform/way_out.hpp"

namespace veskar::platform {
namespace windows {
namespace {

// What the program exits with when a control event ends it, as the console's own handling of
// the event would have ended it.
constexpr UINT kControlExit = 0xC000013A;  // STATUS_CONTROL_C_EXIT
// The longest the handler holds a closing process; the system gives 5 seconds after a close
// and ends the process then in any case.
constexpr DWORD kEndSequenceWait = 4500;

std::atomic<HANDLE> g_wake{nullptr};
std::atomic<bool> g_ctrl_c_is_key{false};
std::atomic<int> g_ctrl_c_keys{0};
std::atomic<void (*)() noexcept> g_restore{nullptr};

void wake() {
  if (const HANDLE event = g_wake.load()) ::SetEvent(event);
}

void emergency_restore() noexcept {
  if (auto restore = g_restore.exchange(nullptr)) restore();
}

BOOL WINAPI on_control(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
      if (g_ctrl_c_is_key.load()) {
        g_ctrl_c_keys.fetch_add(1);
        wake();
      } else if (note_interrupt(SIGINT)) {
        wake();
      }
      return TRUE;
    case CTRL_BREAK_EVENT:
      if (note_interrupt(SIGBREAK)) wake();
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      // The process ends when this returns: it waits for the program, which ends the process
      // itself (die_by) once its end sequence has run.
      if (note_termination(SIGTERM)) wake();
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

void set_ctrl_c_is_key(bool on) {
  g_ctrl_c_is_key.store(on);
}

int take_ctrl_c_keys() {
  return g_ctrl_c_keys.exchange(0);
}

void set_emergency_restore(void (*restore)() noexcept) {
  g_restore.store(restore);
}

}  // namespace windows

void install_signal_handlers() {
  using namespace windows;
  if (g_wake.load() != nullptr) return;
  // Auto-reset: a wait that wakes takes the event, and the requests themselves are in flags.
  g_wake.store(::CreateEventW(nullptr, FALSE, FALSE, nullptr));
  ::SetConsoleCtrlHandler(on_control, TRUE);
  restore_on_way_out(emergency_restore);
  ::SetUnhandledExceptionFilter(on_fault);
}

void die_by(int) {
  ::ExitProcess(windows::kControlExit);
}

}  // namespace veskar::platform
