// A byte sink on a standard handle: standard output or standard error; and the hand-over that it
// and the console's output share.
#pragma once

#include "platform/byte_sink.hpp"
#include "platform/signals.hpp"
#include "platform/windows/signals.hpp"
#include "platform/windows/win32.hpp"

namespace veskar::platform {

// A write that may wait for good (a pipe that nobody empties, a console whose output is paused):
// `piece` writes what is left and returns the error that stopped it (0 when nothing did). A
// request to end cancels the write that waits (CancellableWrite), and one found waiting stops
// the hand-over before the next piece begins: false, the rest given up. Once the request has
// been taken, the end sequence's bytes get what is left of `wait` (EndWait), and what does not go
// by then is given up; so is what the host refuses.
template <class Piece>
bool hand_over_until_the_end(EndWait& wait, Piece&& piece) {
  for (;;) {
    if (termination_pending()) return false;
    DWORD wait_ms = INFINITE;
    if (const auto left = wait.left()) {
      if (left->count() == 0) return true;
      wait_ms = static_cast<DWORD>(left->count());
    }
    DWORD error = 0;
    {
      const windows::CancellableWrite cancellable(wait_ms);
      error = piece();
    }
    // All taken, or refused (dropped); else cancelled, and the loop's tests say why.
    if (error != ERROR_OPERATION_ABORTED) return true;
  }
}

// A byte sink on a standard handle: the bytes as they are, with no text mode of a C runtime
// between. The handle is looked up at each hand-over, as the standard streams may be claimed
// after the sink is made.
class HandleSink final : public BufferedSink {
 public:
  explicit HandleSink(DWORD which) : which_(which) {}
  ~HandleSink() override { last_flush(); }
  HandleSink(const HandleSink&) = delete;
  HandleSink& operator=(const HandleSink&) = delete;

 private:
  bool hand_over(std::string_view bytes) noexcept override;

  DWORD which_;
};

}  // namespace veskar::platform
