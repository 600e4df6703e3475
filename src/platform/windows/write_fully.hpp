// Handing bytes to a handle whole: the one loop behind standard output and the host files'
// writes.
#pragma once

#include <cstddef>

#include "platform/windows/win32.hpp"

namespace veskar::platform::windows {

struct Written {
  std::size_t bytes = 0;  // how many the host took
  DWORD error = 0;        // the error that stopped it; 0 when none did
};

// Hands the bytes to the handle in their order, going on after a write that took only some of
// them, until all are taken or the host refuses or takes none.
Written write_fully(HANDLE handle, const void* bytes, std::size_t size);

}  // namespace veskar::platform::windows
