// Standard output's sink on a pipe that nobody empties: a request to end never waits for it.
#include "platform/posix/byte_sink.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/signals.hpp"
#include "support/posix_pipes.hpp"

namespace veskar::platform {
namespace {

// The pipe as full as it gets.
void fill(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  const std::string bytes(4096, 'f');
  while (::write(fd, bytes.data(), bytes.size()) > 0 || errno == EINTR) {
  }
  ::fcntl(fd, F_SETFL, flags);
}

// A request found waiting ends the run before the write begins; once it has been taken, the end
// sequence's bytes are given up after a short wait. In a child of its own: a termination is taken
// once per process.
TEST(FdSink, AFullPipeKeepsNoRequestToEndWaiting) {
  EXPECT_EXIT(
      {
        ::signal(SIGALRM, SIG_DFL);
        ::alarm(10);  // a write that never ends fails the case instead of hanging it
        testing::Pipe pipe;
        fill(pipe.write_end());
        FdSink out(pipe.write_end());
        note_termination(SIGTERM);
        int status = 1;
        try {
          out.write(std::string(10000, 'a'));  // past the 8 KiB that the sink keeps
        } catch (const TerminationRequested& termination) {
          status = termination.signal == SIGTERM ? 0 : 2;
        }
        out.write("the end sequence's own bytes");
        out.flush();
        std::_Exit(status);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace veskar::platform
