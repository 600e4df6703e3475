// A pipe and a pseudo-terminal for the tests of the host's terminal and standard streams: what the
// program writes is taken back without waiting, and what the user types is written in. Either
// throws when the host cannot make it.
#pragma once

#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <string_view>

namespace veskar::testing {

// Every byte that has arrived at `fd` so far; returns at once when nothing more is there.
inline std::string take_arrived(int fd) {
  std::string bytes;
  char buffer[4096];
  pollfd ready{fd, POLLIN, 0};
  while (::poll(&ready, 1, 0) > 0 && (ready.revents & POLLIN) != 0) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  return bytes;
}

// Writes all of `bytes` or throws.
inline void write_all(int fd, std::string_view bytes) {
  if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    throw std::runtime_error("a short write to a test's pipe");
  }
}

class Pipe {
 public:
  Pipe() {
    if (::pipe(fds_) != 0) throw std::runtime_error("no pipe");
  }
  ~Pipe() {
    ::close(fds_[0]);
    close_write_end();
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;

  int read_end() const { return fds_[0]; }
  int write_end() const { return fds_[1]; }
  std::string take() { return take_arrived(fds_[0]); }
  // The bytes, then the end of the stream.
  void write_and_close(std::string_view bytes) {
    write_all(fds_[1], bytes);
    close_write_end();
  }
  void close_write_end() {
    if (fds_[1] >= 0) ::close(fds_[1]);
    fds_[1] = -1;
  }

 private:
  int fds_[2] = {-1, -1};
};

// The program's side is the slave, the user's terminal reads and writes the master.
class PseudoTerminal {
 public:
  PseudoTerminal() {
    if (::openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) {
      throw std::runtime_error("no pseudo-terminal");
    }
  }
  ~PseudoTerminal() {
    hang_up();
    ::close(slave_);
  }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  int slave() const { return slave_; }
  // What the program wrote to the terminal so far.
  std::string take() { return take_arrived(master_); }
  // Keys typed at the terminal.
  void type(std::string_view bytes) { write_all(master_, bytes); }
  termios modes() const {
    termios t{};
    if (::tcgetattr(slave_, &t) != 0) throw std::runtime_error("no terminal modes");
    return t;
  }
  // The terminal's own modes off: every byte passes as it is typed.
  void make_raw() {
    termios raw = modes();
    ::cfmakeraw(&raw);
    ::tcsetattr(slave_, TCSANOW, &raw);
  }
  // The user's side goes away, as when the terminal window is closed.
  void hang_up() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
};

}  // namespace veskar::testing
