#include "platform/windows/redirected_keys.hpp"

#include <algorithm>

#include "platform/windows/signals.hpp"

namespace veskar::platform {
namespace {

// How long an empty pipe is left before it is looked at again: an anonymous pipe cannot be
// waited on beside the wake-up event, so the wait is on the event alone, this long at a time.
constexpr DWORD kPipeLook = 10;

}  // namespace

RedirectedKeys::Read HandleKeys::read_more(std::span<std::uint8_t> into) {
  auto size = static_cast<DWORD>(into.size());
  if (::GetFileType(input_) == FILE_TYPE_PIPE) {
    DWORD waiting = 0;
    while (::PeekNamedPipe(input_, nullptr, 0, nullptr, &waiting, nullptr) && waiting == 0) {
      const HANDLE wake = windows::wake_event();
      if (wake != nullptr && ::WaitForSingleObject(wake, kPipeLook) == WAIT_OBJECT_0) return {};
      if (wake == nullptr) ::Sleep(kPipeLook);
    }
    // A pipe whose writer has gone fails the look and the read alike: its end.
    if (waiting > 0) size = std::min(size, waiting);
  }
  DWORD got = 0;
  if (!::ReadFile(input_, into.data(), size, &got, nullptr) || got == 0) return {0, true};
  return {got, false};
}

}  // namespace veskar::platform
