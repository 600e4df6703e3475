// The terminal's keys over a real terminal: a pseudo-terminal the test owns.
#include "platform/posix/terminal_keys.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "platform/signals.hpp"
#include "support/posix_pipes.hpp"

namespace veskar::platform {
namespace {

using namespace std::chrono_literals;

class Pty : public ::testing::Test {
 protected:
  void SetUp() override {
    install_signal_handlers();
    terminal.make_raw();
  }
  void type(std::string_view bytes) { terminal.type(bytes); }
  // The signal, raised before a wait for a key, ends the wait as a request to end. In a child of
  // its own: a termination is taken once per process, and the cases after this one (in whatever
  // order the binary runs them) must find none taken.
  void expect_the_wait_ended_by(int signal) {
    EXPECT_EXIT(
        {
          ::signal(SIGALRM, SIG_DFL);
          ::alarm(10);  // a wait that never ends fails the case instead of hanging it
          TerminalKeys keys(slave, 0x7F);
          ::raise(signal);
          int taken = 0;
          try {
            keys.take(true);
          } catch (const TerminationRequested& termination) {
            taken = termination.signal;
          }
          std::_Exit(taken);
        },
        ::testing::ExitedWithCode(signal), "");
  }

  testing::PseudoTerminal terminal;
  const int slave = terminal.slave();
};

TEST_F(Pty, BytesBecomePcKeys) {
  TerminalKeys keys(slave, 0x7F);
  type("a\x7f\x1b[A\x1b[1;5D\x03");
  for (Key expected : {Key::byte('a'), Key::byte(key_byte::kBackspace), Key::two_byte(scan::kUp),
                       Key::two_byte(scan::kCtrlLeft), Key::byte(key_byte::kCtrlC)}) {
    EXPECT_EQ(keys.take(true), expected);
  }
  EXPECT_EQ(keys.take(false), std::nullopt);
  EXPECT_FALSE(keys.ended());
}

// A sequence that comes in two pieces is one key when the pause between them is short; the
// look that does not wait finds no key between the pieces.
TEST_F(Pty, SequenceInTwoPieces) {
  TerminalKeys keys(slave, 0x7F, 10s);
  type("\x1b[1;5");
  EXPECT_EQ(keys.take(false), std::nullopt);
  type("D");
  EXPECT_EQ(keys.take(true), Key::two_byte(scan::kCtrlLeft));
}

TEST_F(Pty, LoneEscAfterThePause) {
  TerminalKeys keys(slave, 0x7F, 1ms);
  type("\x1b");
  EXPECT_EQ(keys.take(true), Key::byte(key_byte::kEsc));
  type(
      "\x1b"
      "b");
  EXPECT_EQ(keys.take(true), Key::two_byte(scan::kAltB));  // Alt+B
}

TEST_F(Pty, InterruptSignalIsCtrlBreak) {
  TerminalKeys keys(slave, 0x7F);
  const InterruptIsBreakKey question;
  ::raise(SIGINT);
  EXPECT_EQ(keys.take(true), Key::break_key());
  EXPECT_EQ(keys.take(false), std::nullopt);
}

TEST_F(Pty, DiscardThrowsAwayTheTypeAhead) {
  TerminalKeys keys(slave, 0x7F);
  type("ab");
  EXPECT_EQ(keys.take(true), Key::byte('a'));
  type("cd");
  pollfd ready{slave, POLLIN, 0};  // the pty hands bytes over a moment after the write
  ASSERT_EQ(::poll(&ready, 1, 5000), 1);
  keys.discard();
  EXPECT_EQ(keys.take(false), std::nullopt);
  type("e");
  EXPECT_EQ(keys.take(true), Key::byte('e'));
}

TEST_F(Pty, HangUpEndsTheInput) {
  TerminalKeys keys(slave, 0x7F);
  terminal.hang_up();
  EXPECT_EQ(keys.take(true), std::nullopt);
  EXPECT_TRUE(keys.ended());
}

// Where no question waits, Ctrl+Break means nothing, and an interrupt signal ends the run as a
// termination signal does.
TEST_F(Pty, InterruptOutsideAQuestionIsATermination) {
  { const InterruptIsBreakKey question; }  // gone again: the next signal is no key
  expect_the_wait_ended_by(SIGINT);
}

TEST_F(Pty, TerminationSignalEndsTheWait) {
  expect_the_wait_ended_by(SIGTERM);
}

}  // namespace
}  // namespace veskar::platform
