#include "platform/signals.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>

namespace veskar::platform {
namespace {

// Written by the handlers, read by the program: lock-free atomics are safe in a handler.
std::atomic<int> g_termination{0};
std::atomic<int> g_interrupts{0};
std::atomic<void (*)() noexcept> g_restore{nullptr};
std::atomic<int> g_redraw{0};
void (*g_continue_hook)(void*) = nullptr;
void* g_continue_context = nullptr;
int g_pipe[2] = {-1, -1};

void wake() {
  if (g_pipe[1] >= 0) {
    const char byte = 0;
    [[maybe_unused]] ssize_t n = ::write(g_pipe[1], &byte, 1);  // a full pipe is awake already
  }
}

void drain() {
  char bytes[64];
  while (g_pipe[0] >= 0 && ::read(g_pipe[0], bytes, sizeof bytes) > 0) {
  }
}

extern "C" void on_termination(int signal) {
  // Only the first one counts; a later one must not leave the pipe readable for nobody.
  int expected = 0;
  if (g_termination.compare_exchange_strong(expected, signal)) wake();
}

extern "C" void on_interrupt(int) {
  g_interrupts.fetch_add(1);
  wake();
}

// A stop from job control: the terminal goes back to the user's modes before the process
// stops, and the program sets it up again at its next safe point after it is continued.
extern "C" void on_stop(int signal) {
  const int saved_errno = errno;
  // The shell may have taken the terminal already (the rest of the job stopped first): with
  // SIGTTOU blocked the modes are put back all the same instead of stopping us half-way.
  sigset_t ttou;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  sigset_t before;
  sigprocmask(SIG_BLOCK, &ttou, &before);
  if (auto restore = g_restore.load()) restore();
  sigprocmask(SIG_SETMASK, &before, nullptr);
  ::signal(signal, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(signal);  // stops here until continued
  sigprocmask(SIG_BLOCK, &set, nullptr);
  struct sigaction action {};
  action.sa_handler = on_stop;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  g_redraw.store(1);
  wake();
  errno = saved_errno;
}

// A new window size: terminals may drop the scroll region with it, so the screen is set up and
// drawn again at the next safe point. Its size stays the one found at start, as on the PC.
extern "C" void on_resize(int) {
  g_redraw.store(1);
  wake();
}

extern "C" void on_fatal(int signal) {
  if (auto restore = g_restore.load()) restore();
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

void install(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocking wait wakes up and looks at the flags
  sigaction(signal, &action, nullptr);
}

}  // namespace

void install_signal_handlers() {
  if (g_pipe[0] < 0 && ::pipe(g_pipe) == 0) {
    for (int fd : g_pipe) {
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
      ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
  }
  ::signal(SIGPIPE, SIG_IGN);
  install(SIGTERM, on_termination);
  install(SIGHUP, on_termination);
  install(SIGINT, on_interrupt);
  install(SIGTSTP, on_stop);
  install(SIGWINCH, on_resize);
  for (int fatal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT}) {
    struct sigaction action {};
    action.sa_handler = on_fatal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    sigaction(fatal, &action, nullptr);
  }
}

void set_continue_hook(void (*hook)(void* context), void* context) {
  g_continue_hook = hook;
  g_continue_context = context;
}

void check_termination() {
  if (g_redraw.exchange(0) != 0) {
    drain();
    if (g_continue_hook) g_continue_hook(g_continue_context);
  }
  // The signal is taken once (the flag keeps it, negated): the end sequence that follows must
  // not be cut short by a second one.
  int signal = g_termination.load();
  if (signal > 0 && g_termination.compare_exchange_strong(signal, -signal)) {
    drain();
    throw TerminationRequested{signal};
  }
}

bool take_interrupt() {
  int pending = g_interrupts.load();
  while (pending > 0) {
    if (g_interrupts.compare_exchange_weak(pending, pending - 1)) {
      if (pending == 1 && g_termination.load() <= 0) drain();
      return true;
    }
  }
  return false;
}

int signal_fd() {
  return g_pipe[0];
}

void set_emergency_restore(void (*restore)() noexcept) {
  g_restore.store(restore);
}

void die_by(int signal) {
  ::signal(signal, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(signal);
  std::_Exit(128 + signal);
}

}  // namespace veskar::platform
