// Keys from redirected standard input on Windows: a pipe, with the break key.
#include "platform/windows/redirected_keys.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <string_view>
#include <thread>

#include "platform/signals.hpp"
#include "platform/windows/signals.hpp"

namespace veskar::platform {
namespace {

class Pipe : public ::testing::Test {
 protected:
  void SetUp() override {
    install_signal_handlers();
    forget_requests();  // the requests are the process's: no case leaves one to the next
    ASSERT_TRUE(::CreatePipe(&read_, &write_, nullptr, 0));
  }
  void TearDown() override {
    forget_requests();
    ::CloseHandle(read_);
    if (write_ != nullptr) ::CloseHandle(write_);
  }
  void write(std::string_view bytes) {
    DWORD put = 0;
    ASSERT_TRUE(::WriteFile(write_, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr));
    ASSERT_EQ(put, bytes.size());
  }
  void close_writer() {
    ::CloseHandle(write_);
    write_ = nullptr;
  }

  HANDLE read_ = nullptr;
  HANDLE write_ = nullptr;
};

TEST_F(Pipe, EveryByteIsACharacterKeyUntilTheEnd) {
  HandleKeys keys(read_);
  write(std::string_view("a\x1b\0\r", 4));
  close_writer();
  for (const int byte : {0x61, 0x1B, 0x00, 0x0D}) {
    EXPECT_EQ(keys.take(true), Key::stream_byte(static_cast<std::uint8_t>(byte)));
  }
  EXPECT_FALSE(keys.ended());
  EXPECT_EQ(keys.take(true), std::nullopt);
  EXPECT_TRUE(keys.ended());
}

// The console's Ctrl+Break while an answer waits for an empty pipe: the break key, and the
// bytes that come later follow it.
TEST_F(Pipe, InterruptWhileThePipeIsEmptyIsCtrlBreak) {
  HandleKeys keys(read_);
  const InterruptIsBreakKey question;
  std::thread interrupt([] {
    ::Sleep(50);
    // What the handler of the console's Ctrl+Break does.
    if (note_interrupt(SIGBREAK)) ::SetEvent(windows::wake_event());
  });
  EXPECT_EQ(keys.take(true), Key::break_key());
  interrupt.join();
  write("x");
  close_writer();
  EXPECT_EQ(keys.take(true), Key::stream_byte('x'));
}

TEST_F(Pipe, RequestToEndEndsTheWait) {
  HandleKeys keys(read_);
  std::thread close_window([] {
    ::Sleep(50);
    if (note_termination(SIGTERM)) ::SetEvent(windows::wake_event());
  });
  EXPECT_THROW(keys.take(true), TerminationRequested);
  close_window.join();
}

}  // namespace
}  // namespace veskar::platform
