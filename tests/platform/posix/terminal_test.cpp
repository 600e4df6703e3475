// The terminal device: its size, raw mode and restore on every way out, on pipes and
// pseudo-terminals.
#include "platform/posix/terminal.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>

#include "platform/emergency_restore.hpp"
#include "platform/signals.hpp"
#include "platform/terminal_display.hpp"
#include "support/posix_pipes.hpp"

namespace veskar::platform {
namespace {

using testing::Pipe;
using Pty = testing::PseudoTerminal;

TEST(TerminalSizeTest, FromTheTerminalOrTheFallback) {
  struct Case {
    unsigned short rows, columns;
    TerminalSize want;
  };
  // Each case gives rows first and columns second, while the wanted size is width first: 25 rows
  // by 80 columns is {80, 25}. A zero in either one drops both, so 24 rows by 0 columns gives {80,
  // 25}, not {80, 24}. Two rows are raised to three, with the width of 40 kept.
  const Case cases[] = {{25, 80, {80, 25}},
                        {50, 132, {132, 50}},
                        {0, 0, {80, 25}},
                        {24, 0, {80, 25}},
                        {2, 40, {40, 3}}};
  Pty pty;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.rows) + "x" + std::to_string(c.columns));
    winsize ws{};
    ws.ws_row = c.rows;
    ws.ws_col = c.columns;
    ASSERT_EQ(::ioctl(pty.slave(), TIOCSWINSZ, &ws), 0);
    EXPECT_EQ(terminal_size(pty.slave()), c.want);
  }
  // A pipe has no window size to ask for, so the fallback is the answer.
  Pipe pipe;
  EXPECT_EQ(terminal_size(pipe.write_end()), (TerminalSize{80, 25}));
}

TEST(TerminalTest, OnlyATerminalIsOne) {
  Pipe pipe;
  EXPECT_EQ(Terminal::on_fd(pipe.write_end()), nullptr);
  Pty pty;
  EXPECT_NE(Terminal::on_fd(pty.slave()), nullptr);
}

TEST(TerminalTest, RawModeAndIdempotentRestore) {
  Pty pty;
  termios before = pty.modes();
  // The erase character is set before on_fd so that erase_byte() has to come from the device's own
  // modes.
  before.c_cc[VERASE] = 0x08;
  ASSERT_EQ(::tcsetattr(pty.slave(), TCSANOW, &before), 0);
  auto terminal = Terminal::on_fd(pty.slave());
  ASSERT_NE(terminal, nullptr);
  EXPECT_EQ(terminal->erase_byte(), 0x08);
  terminal->enter_raw();
  ASSERT_TRUE(terminal->raw());
  const termios raw = pty.modes();
  // With ISIG off, Ctrl+C arrives as a byte instead of raising a signal; with ICANON off, bytes
  // arrive without waiting for a line end.
  EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
  EXPECT_EQ(raw.c_iflag & (IXON | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT), 0u);
  EXPECT_EQ(raw.c_oflag & OPOST, 0u);
  // CSIZE is a mask over a field of several bits, so the field is compared with CS8 as a whole.
  EXPECT_EQ(raw.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(raw.c_cc[VMIN], 1);
  EXPECT_EQ(raw.c_cc[VERASE], 0x08);  // left alone: terminals read it for their Backspace

  set_exit_bytes("undo");
  terminal->restore();
  EXPECT_FALSE(terminal->raw());
  EXPECT_EQ(pty.take(), "undo");
  const termios after = pty.modes();
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  // Neither a second restore nor the destructor may write the exit bytes again.
  terminal->restore();
  terminal.reset();
  EXPECT_EQ(pty.take(), "") << "restored twice";
}

TEST(TerminalTest, DisplayFinishRestoresTheTerminal) {
  Pty pty;
  auto terminal = Terminal::on_fd(pty.slave());
  ASSERT_NE(terminal, nullptr);
  terminal->enter_raw();
  {
    FdOutput output(pty.slave(), terminal.get());
    TerminalDisplay display(output, {80, 25}, false);
    display.put(1, 1, "hello");
    display.finish(2, 1);
  }
  // The Terminal object is still alive here, so its destructor cannot be what left raw mode.
  EXPECT_FALSE(terminal->raw());
  EXPECT_NE(pty.modes().c_lflag & ICANON, 0u);
  const std::string sent = pty.take();
  EXPECT_EQ(sent.substr(0, 8), "\x1b[?2004l") << "the start sequence first";
  EXPECT_EQ(sent.substr(sent.size() - 8), "\x1b[?1036l");
  terminal.reset();
  EXPECT_EQ(pty.take(), "") << "the undo sequence went out twice";
}

// A way out that skips the normal end, in a child process on the pty: the terminal must come
// back in its normal mode with the display's undo bytes written.
void expect_restored_after(const std::function<void()>& way_out, int want_signal) {
  // The pty is opened before the fork, so the parent still holds it and can read its modes and
  // output once the child is dead. A want_signal of 0 expects an exit instead of a death by
  // signal.
  Pty pty;
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    install_signal_handlers();
    auto terminal = Terminal::on_fd(pty.slave());
    if (terminal == nullptr) std::_Exit(2);
    terminal->enter_raw();
    FdOutput output(pty.slave(), terminal.get());
    TerminalDisplay display(output, {80, 25}, false);
    display.put(1, 1, "x");
    display.flush();
    way_out();
    // _Exit runs no destructors and no atexit handlers, so a way out that returns gets no restore
    // from here.
    std::_Exit(3);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  if (want_signal != 0) {
    // The signal must still kill the child: a handler that restored the terminal and then exited
    // would fail here.
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), want_signal);
  } else {
    ASSERT_TRUE(WIFEXITED(status)) << status;
  }
  EXPECT_NE(pty.modes().c_lflag & ICANON, 0u);
  EXPECT_NE(pty.modes().c_lflag & ECHO, 0u);
  const std::string sent = pty.take();
  const std::string undo = "\x1b[r\x1b[0m\x1b[25H\x1b[2K\x1b[0 q\x1b[?7h\x1b[?25h\x1b[?1036l";
  ASSERT_GE(sent.size(), undo.size());
  // Only the tail is compared, because the display's start sequence and the "x" come before it.
  EXPECT_EQ(sent.substr(sent.size() - undo.size()), undo);
}

TEST(TerminalEmergencyTest, FatalSignalRestores) {
  expect_restored_after([] { ::raise(SIGSEGV); }, SIGSEGV);
}

void throw_out() {
  throw std::runtime_error("escaped");
}

TEST(TerminalEmergencyTest, EscapingExceptionRestores) {
  // An exception that leaves a noexcept function ends in std::terminate, as one that leaves
  // main does.
  expect_restored_after([]() noexcept { throw_out(); }, SIGABRT);
}

// std::exit does not unwind the stack, so the child's local display and terminal are never
// destroyed; the restore has to come from what runs during exit itself.
TEST(TerminalEmergencyTest, ExitWithoutTheEndRestores) {
  expect_restored_after([] { std::exit(4); }, 0);
}

}  // namespace
}  // namespace veskar::platform
