// Standard output on a pipe that nobody empties: a request to end never waits for it.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/host_terminal.hpp"
#include "platform/signals.hpp"
#include "platform/windows/signals.hpp"

namespace veskar::platform {
namespace {

// The console's Ctrl+Break comes while the write waits: the write is cancelled and the request
// ends the run there; the end sequence's own bytes are given up after a short wait.
TEST(StandardOutput, AFullPipeKeepsNoRequestToEndWaiting) {
  install_signal_handlers();
  forget_requests();  // the requests are the process's: this case starts and ends with none
  HANDLE unread = nullptr;
  HANDLE output = nullptr;
  const HANDLE done = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(done, nullptr);
  ASSERT_TRUE(::CreatePipe(&unread, &output, nullptr, 4096));
  const HANDLE before = ::GetStdHandle(STD_OUTPUT_HANDLE);
  ASSERT_TRUE(::SetStdHandle(STD_OUTPUT_HANDLE, output));
  // A write that never ends fails the case instead of hanging it; the watch ends with the case.
  std::thread watch([done] {
    if (::WaitForSingleObject(done, 10000) == WAIT_OBJECT_0) return;
    std::fputs("a write to the full pipe never ended\n", stderr);
    std::_Exit(1);
  });
  {
    const auto terminal = open_host_terminal();
    ByteSink& out = terminal->standard_output();
    std::thread request([] {
      ::Sleep(100);
      // What the handler of the console's Ctrl+Break does where no question waits.
      if (note_interrupt(SIGBREAK)) windows::wake_for_request();
    });
    int ended_by = 0;
    try {
      out.write(std::string(1 << 20, 'a'));
    } catch (const TerminationRequested& termination) {
      ended_by = termination.signal;
    }
    request.join();
    EXPECT_EQ(ended_by, SIGBREAK);
    out.write(std::string(1 << 20, 'b'));
    EXPECT_NO_THROW(out.flush());
  }
  ::SetStdHandle(STD_OUTPUT_HANDLE, before);
  ::CloseHandle(output);
  ::CloseHandle(unread);
  forget_requests();
  ::SetEvent(done);
  watch.join();
  ::CloseHandle(done);
}

}  // namespace
}  // namespace veskar::platform
