// The loop that hands bytes to a descriptor whole, as the terminal, standard output and the host
// files use it.
#include "platform/posix/write_fully.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <string>

namespace veskar::platform {
namespace {

// A host that takes at most three bytes a call and has a signal interrupt every second call, as
// a terminal whose buffer is full can, until it has taken `room` bytes; then it takes none, and
// after many calls more it refuses.
struct ShortWrites {
  static inline std::string taken;
  static inline std::size_t room = 0;
  static inline int calls = 0;
  static inline int fd = -1;

  static void start(std::size_t bytes) {
    taken.clear();
    room = bytes;
    calls = 0;
  }
  static ssize_t put(int to, const void* bytes, std::size_t size) {
    fd = to;
    if (++calls % 2 == 0) {
      errno = EINTR;
      return -1;
    }
    const std::size_t n = std::min({size, std::size_t{3}, room - taken.size()});
    if (n == 0 && calls > 1000) {
      errno = EIO;
      return -1;
    }
    taken.append(static_cast<const char*>(bytes), n);
    return static_cast<ssize_t>(n);
  }
};

// The emergency restore writes the undo bytes through this one loop, as do standard output and
// the display: after a short or an interrupted write the rest follows, in order.
TEST(FdWriteTest, ShortAndInterruptedWritesGoOnWithTheRestInOrder) {
  const std::string undo = "\x1b[r\x1b[0m\x1b[25H\x1b[2K\x1b[0 q\x1b[?7h\x1b[?25h\x1b[?1036l";
  ShortWrites::start(1000);
  Written done = write_fully(9, undo.data(), undo.size(), &ShortWrites::put);
  EXPECT_EQ(done.bytes, undo.size());
  EXPECT_EQ(done.error, 0);
  EXPECT_EQ(ShortWrites::taken, undo);
  EXPECT_EQ(ShortWrites::fd, 9);

  // A host that stops taking: what it took is counted, and the loop does not spin.
  ShortWrites::start(10);
  done = write_fully(9, undo.data(), undo.size(), &ShortWrites::put);
  EXPECT_EQ(done.bytes, 10u);
  EXPECT_EQ(done.error, 0) << "a write that takes nothing reports nothing";
  EXPECT_EQ(ShortWrites::taken, undo.substr(0, 10));
  EXPECT_LT(ShortWrites::calls, 20);
}

}  // namespace
}  // namespace veskar::platform
