// Handing bytes to a descriptor whole: the one loop behind standard output, the terminal display
// and the terminal's emergency restore.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cstddef>

namespace veskar::platform {

// The call that hands bytes to the host: write(2), or a test's stand-in.
using WriteCall = ssize_t (*)(int fd, const void* bytes, std::size_t size);

// Hands the bytes to fd in their order, going on after a write that took only some of them and
// after one that a signal interrupted, until all are taken or the host refuses or takes none.
// Returns how many were taken. Async-signal-safe as long as `put` is.
std::size_t write_fully(int fd, const char* bytes, std::size_t size,
                        WriteCall put = ::write) noexcept;

}  // namespace veskar::platform
