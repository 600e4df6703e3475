#include "platform/posix/terminal.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

#include "platform/emergency_restore.hpp"
#include "platform/memory_display.hpp"
#include "platform/posix/byte_sink.hpp"
#include "platform/posix/terminal_charset.hpp"
#include "platform/posix/write_fully.hpp"
#include "platform/signals.hpp"

namespace veskar::platform {
namespace {

// The terminal that the emergency restore puts back and the modes saved at start, kept where a
// signal handler can reach them and set before the restore is armed. The modes are kept here
// alone, as only one terminal is in raw mode at a time.
int g_fd = -1;
termios g_saved{};

// The emergency undo. Async-signal-safe: write(2) and tcsetattr only. TCSANOW, not TCSADRAIN:
// the exit bytes have passed the output processing when write returns, and a stuck terminal
// must not hang a dying process.
void undo(std::string_view exit_bytes) noexcept {
  write_fully(g_fd, exit_bytes.data(), exit_bytes.size());
  ::tcsetattr(g_fd, TCSANOW, &g_saved);
}

// The end sequence's bytes, once a request to end has been taken, within its short wait. The
// terminal is opened again for them, without blocking: a write to the descriptor the program
// holds waits until the terminal has taken every byte, where one that is stopped or whose reader
// has gone quiet takes none, and that descriptor's flags are the shell's too. What does not go
// within the wait is given up.
std::size_t write_within_the_end_wait(int fd, std::string_view bytes, EndWait& wait) noexcept {
  if (bytes.empty()) return 0;
  char path[32];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
  const int quick = ::open(path, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (quick < 0) return 0;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const std::optional<std::chrono::milliseconds> left = wait.left();
    if (!left || left->count() == 0) break;
    pollfd out{quick, POLLOUT, 0};
    const int ready = ::poll(&out, 1, static_cast<int>(left->count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    const ssize_t put = ::write(quick, bytes.data() + done, bytes.size() - done);
    if (put > 0) {
      done += static_cast<std::size_t>(put);
    } else if (put == 0 || (errno != EAGAIN && errno != EINTR)) {
      break;  // refused, or gone
    }
  }
  ::close(quick);
  return done;
}

// A write to the terminal: stopped by a request to end until one has been taken, within the end's
// short wait after.
std::size_t write_to_terminal(int fd, std::string_view bytes, EndWait& wait) noexcept {
  if (termination_taken()) return write_within_the_end_wait(fd, bytes, wait);
  return hand_over_until_the_end(fd, bytes, wait).bytes;
}

}  // namespace

TerminalSize terminal_size(int fd) {
  winsize ws{};
  if (::ioctl(fd, TIOCGWINSZ, &ws) != 0) return kPcScreen;
  return usable_size({ws.ws_col, ws.ws_row});
}

bool is_terminal(int fd) {
  return ::isatty(fd) == 1;
}

bool is_linux_console() {
  const char* term = std::getenv("TERM");
  return term != nullptr && std::strncmp(term, "linux", 5) == 0;
}

std::unique_ptr<Terminal> Terminal::on_fd(int fd) {
  if (!is_terminal(fd)) return nullptr;
  return std::unique_ptr<Terminal>(new Terminal(fd, false));
}

std::unique_ptr<Terminal> Terminal::controlling() {
  const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  if (!is_terminal(fd)) {
    ::close(fd);
    return nullptr;
  }
  return std::unique_ptr<Terminal>(new Terminal(fd, true));
}

Terminal::Terminal(int fd, bool owned) : fd_(fd), owned_(owned) {
  termios modes{};
  if (::tcgetattr(fd_, &modes) == 0) {
    const cc_t erase = modes.c_cc[VERASE];
    // A disabled erase character reads as 0 (_POSIX_VDISABLE on Linux): Backspace stays 7Fh.
    if (erase != 0) erase_ = erase;
  }
}

Terminal::~Terminal() {
  restore();
  if (owned_) ::close(fd_);
}

void Terminal::enter_raw() {
  if (raw_ || ::tcgetattr(fd_, &g_saved) != 0) return;
  apply_raw();
}

void Terminal::apply_raw() {
  termios modes = g_saved;
  modes.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                          ICRNL | IXON | IXOFF);
  modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  modes.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  modes.c_cflag |= CS8;
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  // TCSANOW, not TCSAFLUSH: keys typed while the program started stay in the type-ahead, as
  // they stayed in the PC's keyboard buffer.
  if (::tcsetattr(fd_, TCSANOW, &modes) != 0) return;
  raw_ = true;
  g_fd = fd_;
  set_emergency_restore(undo);
}

void Terminal::reenter_raw_mode() {
  // The stop put the saved modes back and disarmed the restore; they stay the ones put back at
  // the end.
  if (!raw_ || emergency_restore_armed()) return;
  raw_ = false;
  apply_raw();
}

void Terminal::restore() noexcept {
  if (!raw_) return;
  raw_ = false;
  // Disarmed first: a signal arriving from here on finds nothing left to undo, and the undo
  // below is not done twice.
  if (!disarm_emergency_restore()) return;
  write_to_terminal(fd_, exit_bytes(), end_wait_);
  // The modes come back once the terminal has drained what the program wrote, unless a request
  // to end is under way or comes while it waits: a terminal that does not drain (stopped, or
  // its reader gone quiet) must not keep the end waiting.
  if (termination_pending() || termination_taken() ||
      (::tcsetattr(fd_, TCSADRAIN, &g_saved) != 0 && errno == EINTR)) {
    ::tcsetattr(fd_, TCSANOW, &g_saved);
  }
}

std::size_t FdOutput::write(std::string_view bytes) {
  return write_to_terminal(fd_, bytes, terminal_ != nullptr ? terminal_->end_wait() : end_wait_);
}

void FdOutput::restore() {
  if (terminal_ != nullptr) terminal_->restore();
}

OpenedTerminal open_terminal() {
  OpenedTerminal opened;
  if (is_terminal(STDOUT_FILENO)) {
    opened.terminal = Terminal::on_fd(STDOUT_FILENO);
  } else if (is_terminal(STDIN_FILENO)) {
    opened.terminal = Terminal::controlling();
  }
  if (opened.terminal == nullptr) {
    opened.display = std::make_unique<MemoryDisplay>();
    return opened;
  }
  // The locale is asked only here: output that goes to no terminal is the bytes as they are.
  const TerminalCharset charset = locale_charset();
  opened.typed = charset.typed;
  opened.terminal->enter_raw();
  opened.output = std::make_unique<FdOutput>(opened.terminal->fd(), opened.terminal.get());
  opened.display = std::make_unique<TerminalDisplay>(*opened.output, opened.terminal->size(),
                                                     is_linux_console(), charset.glyphs);
  return opened;
}

}  // namespace veskar::platform
