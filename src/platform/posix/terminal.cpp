#include "platform/posix/terminal.hpp"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "platform/emergency_restore.hpp"
#include "platform/memory_display.hpp"
#include "platform/posix/signals.hpp"
#include "platform/posix/write_fully.hpp"

namespace veskar::platform {
namespace {

constexpr TerminalSize kFallbackSize{80, 25};
constexpr int kMinHeight = 3;

// What an emergency way out needs, kept where a signal handler can reach it: plain data, armed
// by storing the descriptor last and disarmed by taking it, so the undo runs at most once. The
// modes saved at start are kept here alone, as only one terminal is in raw mode at a time.
std::atomic<int> g_armed_fd{-1};
termios g_saved{};
char g_exit_bytes[255];
std::atomic<std::size_t> g_exit_size{0};

void write_exit_bytes(int fd) noexcept {
  write_fully(fd, g_exit_bytes, g_exit_size.load());
}

// Async-signal-safe: write(2) and tcsetattr only. TCSANOW, not TCSADRAIN: the exit bytes have
// passed the output processing when write returns, and a stuck terminal must not hang a dying
// process.
void emergency_restore() noexcept {
  const int fd = g_armed_fd.exchange(-1);
  if (fd < 0) return;
  write_exit_bytes(fd);
  ::tcsetattr(fd, TCSANOW, &g_saved);
}

}  // namespace

TerminalSize terminal_size(int fd) {
  winsize ws{};
  if (::ioctl(fd, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) {
    return kFallbackSize;
  }
  TerminalSize size{ws.ws_col, ws.ws_row};
  if (size.height < kMinHeight) size.height = kMinHeight;
  return size;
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
  restore_on_way_out(emergency_restore);
  g_armed_fd.store(fd_);
  set_emergency_restore(emergency_restore);
}

void Terminal::resume_raw() {
  // The stop put the saved modes back and disarmed the restore; they stay the ones put back at
  // the end.
  if (!raw_ || g_armed_fd.load() == fd_) return;
  raw_ = false;
  apply_raw();
}

void Terminal::set_exit_bytes(std::string_view bytes) {
  // Shrink first, then fill, then grow: a signal in between writes a shorter, whole prefix.
  const std::size_t size = bytes.size() < sizeof g_exit_bytes ? bytes.size() : sizeof g_exit_bytes;
  g_exit_size.store(0);
  if (size > 0) std::memcpy(g_exit_bytes, bytes.data(), size);
  g_exit_size.store(size);
}

void Terminal::restore() noexcept {
  if (!raw_) return;
  raw_ = false;
  int expected = fd_;
  // Disarmed first: a signal arriving from here on finds nothing left to undo, and the undo
  // below is not done twice.
  if (!g_armed_fd.compare_exchange_strong(expected, -1)) return;
  set_emergency_restore(nullptr);
  write_exit_bytes(fd_);
  ::tcsetattr(fd_, TCSADRAIN, &g_saved);
}

std::size_t FdOutput::write(std::string_view bytes) {
  return write_fully(fd_, bytes.data(), bytes.size()).bytes;
}

void FdOutput::set_exit_bytes(std::string_view bytes) {
  if (terminal_ != nullptr) terminal_->set_exit_bytes(bytes);
}

void FdOutput::restore() {
  if (terminal_ != nullptr) terminal_->restore();
}

ConsoleDisplay open_console_display() {
  ConsoleDisplay console;
  if (is_terminal(STDOUT_FILENO)) {
    console.terminal = Terminal::on_fd(STDOUT_FILENO);
  } else if (is_terminal(STDIN_FILENO)) {
    console.terminal = Terminal::controlling();
  }
  if (console.terminal == nullptr) {
    console.display = std::make_unique<MemoryDisplay>();
    return console;
  }
  console.terminal->enter_raw();
  console.output = std::make_unique<FdOutput>(console.terminal->fd(), console.terminal.get());
  console.display = std::make_unique<TerminalDisplay>(*console.output, console.terminal->size(),
                                                      is_linux_console());
  return console;
}

}  // namespace veskar::platform
