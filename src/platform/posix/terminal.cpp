#include "platform/posix/terminal.hpp"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/emergency_restore.hpp"
#include "platform/memory_display.hpp"
#include "platform/posix/terminal_charset.hpp"
#include "platform/posix/write_fully.hpp"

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

void Terminal::resume_raw() {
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
  const std::string_view bytes = exit_bytes();
  write_fully(fd_, bytes.data(), bytes.size());
  ::tcsetattr(fd_, TCSADRAIN, &g_saved);
}

std::size_t FdOutput::write(std::string_view bytes) {
  return write_fully(fd_, bytes.data(), bytes.size()).bytes;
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
