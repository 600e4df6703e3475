#include "platform/signals.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>

namespace veskar::platform {
namespace {

// Written by the handlers, read by the program: lock-free atomics are safe in a handler.
std::atomic<int> g_termination{0};
std::atomic<int> g_interrupts{0};
std::atomic<void (*)() noexcept> g_restore{nullptr};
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
  for (int fatal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT}) {
    struct sigaction action {};
    action.sa_handler = on_fatal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    sigaction(fatal, &action, nullptr);
  }
}

void check_termination() {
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
