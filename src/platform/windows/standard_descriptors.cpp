/*
 * Points a standard stream that has no handle at the NUL device, so that reads from it end at once
 * and writes to it vanish.
 */
#include "platform/standard_descriptors.hpp"

#include "platform/windows/win32.hpp"

namespace veskar::platform {

void claim_standard_descriptors() noexcept {
  struct Stream {
    DWORD which;
    DWORD access;
  };
  for (const Stream stream :
       {Stream{STD_INPUT_HANDLE, GENERIC_READ}, Stream{STD_OUTPUT_HANDLE, GENERIC_WRITE},
        Stream{STD_ERROR_HANDLE, GENERIC_WRITE}}) {
    const HANDLE handle = ::GetStdHandle(stream.which);
    // Null means the process has no such stream, INVALID_HANDLE_VALUE that the call failed.
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) continue;
    const HANDLE null = ::CreateFileW(L"NUL", stream.access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
    if (null != INVALID_HANDLE_VALUE) ::SetStdHandle(stream.which, null);
  }
}

}  // namespace veskar::platform
