#include "platform/posix/signals.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <initializer_list>

#include "platform/emergency_restore.hpp"
#include "platform/signals.hpp"

namespace veskar::platform {
namespace {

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
  if (note_termination(signal)) wake();
}

extern "C" void on_interrupt(int signal) {
  if (note_interrupt(signal)) wake();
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
  emergency_restore();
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
  if (note_redraw()) wake();
  errno = saved_errno;
}

// A new window size: terminals may drop the scroll region with it, so the screen is set up and
// drawn again at the next safe point, the display showing as much of it as the new size holds.
// The screen's own size stays the one found at start, as on the PC.
extern "C" void on_resize(int) {
  if (note_redraw()) wake();
}

// Sent with kill or sigqueue by another process, rather than raised by the kernel for what the
// program itself did (which it reports as sent by the program).
bool sent_by_another(const siginfo_t* info) {
  return info != nullptr && info->si_code <= 0 && info->si_pid != ::getpid();
}

// A fault of the program's own (or its own abort) cannot go on to a safe point: the terminal is
// put back and the process dies at once. Sent by another process, the signal is a request to
// end like any other.
extern "C" void on_fault(int signal, siginfo_t* info, void*) {
  if (sent_by_another(info)) {
    on_termination(signal);
    return;
  }
  emergency_restore();
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

// The signals whose default action ends the process and that the program's own code does not
// raise: each one ends the run through the end sequence.
constexpr int kTerminations[] = {
    SIGHUP,    SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGIO,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};
constexpr int kFaults[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};

// A write to a closed pipe or past the file-size limit raises these for the program's own
// write, which then fails as it would with the signal ignored: a closed pipe on standard output
// is let go, the size limit is a full disk. Sent by another process, they ask for the end.
extern "C" void on_own_write(int signal, siginfo_t* info, void*) {
  if (sent_by_another(info)) on_termination(signal);
}
constexpr int kOwnWrites[] = {SIGPIPE, SIGXFSZ};

bool ignored_at_start(int signal) {
  struct sigaction current {};
  return sigaction(signal, nullptr, &current) == 0 && !(current.sa_flags & SA_SIGINFO) &&
         current.sa_handler == SIG_IGN;
}

void install(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocking wait wakes up and looks at the flags
  sigaction(signal, &action, nullptr);
}

void install_ending(int signal, void (*handler)(int)) {
  if (!ignored_at_start(signal)) install(signal, handler);
}

// A handler that asks who sent the signal.
void install_ending_by_sender(int signal, void (*handler)(int, siginfo_t*, void*)) {
  if (ignored_at_start(signal)) return;
  struct sigaction action {};
  action.sa_sigaction = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_SIGINFO;
  sigaction(signal, &action, nullptr);
}

// The wake-up pipe, close-on-exec and non-blocking from its making on.
void make_pipe() {
  if (g_pipe[0] >= 0) return;
  if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) g_pipe[0] = g_pipe[1] = -1;
}

}  // namespace

void install_signal_handlers() {
  make_pipe();
  for (int signal : kTerminations) install_ending(signal, on_termination);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) install_ending(signal, on_termination);
  install_ending(SIGINT, on_interrupt);
  install(SIGTSTP, on_stop);
  install(SIGWINCH, on_resize);
  for (int fault : kFaults) install_ending_by_sender(fault, on_fault);
  for (int own : kOwnWrites) install_ending_by_sender(own, on_own_write);
}

Readiness wait_for_input(int fd, int timeout_ms) {
  pollfd fds[2] = {{fd, POLLIN, 0}, {g_pipe[0], POLLIN, 0}};
  const nfds_t count = g_pipe[0] >= 0 ? 2 : 1;
  const int ready = ::poll(fds, count, timeout_ms);
  const int poll_error = ready < 0 ? errno : 0;
  if (count == 2 && (fds[1].revents & POLLIN)) drain();
  if (ready < 0) return poll_error == EINTR ? Readiness::nothing : Readiness::failed;
  return ready > 0 && fds[0].revents != 0 ? Readiness::input : Readiness::nothing;
}

int signal_fd() {
  return g_pipe[0];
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
