#include "platform/windows/byte_sink.hpp"

#include "platform/windows/write_fully.hpp"

namespace veskar::platform {
namespace {

// The bytes to a standard handle, as the sink hands them over; false when a request to end
// stopped it.
bool hand_over_to(DWORD which, std::string_view bytes, EndWait& wait) noexcept {
  const HANDLE handle = ::GetStdHandle(which);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return true;
  return hand_over_until_the_end(wait, [&]() -> DWORD {
    const windows::Written put = windows::write_fully(handle, bytes.data(), bytes.size());
    bytes.remove_prefix(put.bytes);
    return bytes.empty() ? 0 : put.error;
  });
}

}  // namespace

bool HandleSink::hand_over(std::string_view bytes) noexcept {
  return hand_over_to(which_, bytes, end_wait());
}

void write_standard_output(std::string_view bytes) {
  EndWait wait;
  hand_over_to(STD_OUTPUT_HANDLE, bytes, wait);
}

void write_standard_error(std::string_view bytes) {
  EndWait wait;
  hand_over_to(STD_ERROR_HANDLE, bytes, wait);
}

}  // namespace veskar::platform
