#include "platform/windows/byte_sink.hpp"

#include "platform/signals.hpp"
#include "platform/windows/signals.hpp"
#include "platform/windows/write_fully.hpp"

namespace veskar::platform {

// A write that a pipe nobody empties keeps waiting is cancelled by a request to end, and one that
// a request found waiting is never begun: the request ends the run at once. After it, the end
// sequence's own bytes get a short wait; what does not go by then is given up.
bool HandleSink::hand_over(std::string_view bytes) noexcept {
  const HANDLE handle = ::GetStdHandle(which_);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return true;
  while (!bytes.empty()) {
    if (termination_pending()) return false;
    DWORD wait = INFINITE;
    if (const auto left = wait_left()) {
      if (left->count() == 0) break;
      wait = static_cast<DWORD>(left->count());
    }
    windows::Written put;
    {
      const windows::CancellableWrite cancellable(wait);
      put = windows::write_fully(handle, bytes.data(), bytes.size());
    }
    bytes.remove_prefix(put.bytes);
    // All taken, or refused (dropped); else cancelled, and the loop's tests say why.
    if (put.error != ERROR_OPERATION_ABORTED) break;
  }
  return true;
}

void write_standard_output(std::string_view bytes) {
  HandleSink(STD_OUTPUT_HANDLE).write(bytes);
}

void write_standard_error(std::string_view bytes) {
  HandleSink(STD_ERROR_HANDLE).write(bytes);
}

}  // namespace veskar::platform
