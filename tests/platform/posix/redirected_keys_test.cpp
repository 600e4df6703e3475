// The keys of redirected standard input over a pipe, with the break key.
#include "platform/posix/redirected_keys.hpp"

#include <gtest/gtest.h>
#include <signal.h>

#include <optional>
#include <string_view>

#include "platform/signals.hpp"
#include "support/posix_pipes.hpp"

namespace veskar::platform {
namespace {

class Pipe : public ::testing::Test {
 protected:
  void SetUp() override {
    install_signal_handlers();
    forget_requests();
  }
  void TearDown() override {
    set_continue_hook({});
    forget_requests();
  }
  void write_and_close(std::string_view bytes) { pipe.write_and_close(bytes); }

  testing::Pipe pipe;
};

TEST_F(Pipe, EveryByteIsACharacterKeyUntilTheEnd) {
  StreamKeys keys(pipe.read_end());
  write_and_close(std::string_view("a\x1b\x7f\0\r", 5));
  EXPECT_EQ(keys.take(false), Key::stream_byte('a'));
  EXPECT_EQ(keys.take(true),
            Key::stream_byte(key_byte::kEsc));  // no sequence, no pause: just the byte
  EXPECT_EQ(keys.take(true), Key::stream_byte(0x7F));
  const std::optional<Key> nul = keys.take(true);  // a byte like any other, not the break pair
  EXPECT_EQ(nul, Key::stream_byte(0x00));
  EXPECT_FALSE(nul->is_break());
  EXPECT_EQ(keys.take(true), Key::stream_byte(key_byte::kEnter));
  EXPECT_FALSE(keys.ended());
  EXPECT_EQ(keys.take(true), std::nullopt);
  EXPECT_TRUE(keys.ended());
  EXPECT_EQ(keys.take(false), std::nullopt);
}

TEST_F(Pipe, InterruptWhileThePipeIsEmptyIsCtrlBreak) {
  StreamKeys keys(pipe.read_end());
  const InterruptIsBreakKey question;
  ::raise(SIGINT);
  EXPECT_EQ(keys.take(true), Key::break_key());
  write_and_close("x");
  EXPECT_EQ(keys.take(true), Key::stream_byte('x'));
}

// A signal that wakes the wait while the pipe is empty (here a new window size, whose redraw
// sends the next byte) types nothing: the bytes taken before stay taken.
TEST_F(Pipe, AWakeUpWithNoBytesTypesNothing) {
  StreamKeys keys(pipe.read_end());
  testing::write_all(pipe.write_end(), "x");
  EXPECT_EQ(keys.take(true), Key::stream_byte('x'));
  set_continue_hook([&] { write_and_close("y"); });
  ::raise(SIGWINCH);
  EXPECT_EQ(keys.take(true), Key::stream_byte('y'));
  EXPECT_EQ(keys.take(true), std::nullopt);
}

}  // namespace
}  // namespace veskar::platform
