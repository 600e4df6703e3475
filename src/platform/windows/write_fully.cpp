/*
 * Repeats WriteFile from the first byte not yet taken, in pieces a DWORD can count.
 */
#include "platform/windows/write_fully.hpp"

#include <algorithm>

namespace veskar::platform::windows {

Written write_fully(HANDLE handle, const void* bytes, std::size_t size) {
  Written done;
  while (done.bytes < size) {
    DWORD put = 0;
    const auto piece = static_cast<DWORD>(std::min<std::size_t>(size - done.bytes, MAXDWORD));
    if (!::WriteFile(handle, static_cast<const char*>(bytes) + done.bytes, piece, &put, nullptr)) {
      done.error = ::GetLastError();
      break;
    }
    // Going on could loop forever; the error stays 0, so only the byte count shows the shortfall.
    if (put == 0) break;
    done.bytes += put;
  }
  return done;
}

}  // namespace veskar::platform::windows
