// A byte sink on a descriptor: standard output or standard error; and the hand-over that it and
// the terminal's output share.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/byte_sink.hpp"

namespace veskar::platform {

struct HandedOver {
  std::size_t bytes = 0;  // how many the host took
  bool stopped = false;   // a request to end stopped it: the rest is given up
};

// Hands the bytes to fd, which may be slow to take them or never take them at all (a pipe that
// nobody empties, a terminal that does not drain). A request to end is looked at before every
// write and after a write that a signal interrupted: it stops the hand-over. Once the request
// has been taken, the end sequence's bytes get what is left of `wait` (EndWait), a piece at a
// time that a pipe with room takes whole without waiting, and what does not go by then is given
// up; so is what the host refuses.
HandedOver hand_over_until_the_end(int fd, std::string_view bytes, EndWait& wait) noexcept;

class FdSink final : public BufferedSink {
 public:
  explicit FdSink(int fd) : fd_(fd) {}
  ~FdSink() override { last_flush(); }
  FdSink(const FdSink&) = delete;
  FdSink& operator=(const FdSink&) = delete;

 private:
  bool hand_over(std::string_view bytes) noexcept override;

  int fd_;
};

}  // namespace veskar::platform
