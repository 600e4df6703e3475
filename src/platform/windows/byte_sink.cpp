#include "platform/windows/byte_sink.hpp"

#include "platform/windows/write_fully.hpp"

namespace veskar::platform {

bool HandleSink::hand_over(std::string_view bytes) noexcept {
  const HANDLE handle = ::GetStdHandle(which_);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return true;
  return hand_over_until_the_end(end_wait(), [&]() -> DWORD {
    const windows::Written put = windows::write_fully(handle, bytes.data(), bytes.size());
    bytes.remove_prefix(put.bytes);
    return bytes.empty() ? 0 : put.error;
  });
}

void write_standard_output(std::string_view bytes) {
  HandleSink(STD_OUTPUT_HANDLE).write(bytes);
}

void write_standard_error(std::string_view bytes) {
  HandleSink(STD_ERROR_HANDLE).write(bytes);
}

}  // namespace veskar::platform
