// Handing bytes to a descriptor whole: the one loop behind the host files' writes, the terminal's
// emergency restore and the page's standard error. Standard output and the terminal's display
// hand their bytes over through byte_sink.hpp's loop instead, which a request to end stops.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cstddef>

namespace veskar::platform {

// The call that hands bytes to the host: write(2), or a test's stand-in.
using WriteCall = ssize_t (*)(int fd, const void* bytes, std::size_t size);

struct Written {
  std::size_t bytes = 0;  // how many the host took
  int error = 0;          // the errno of the refusal that stopped it; 0 when none did
};

// Hands the bytes to fd in their order, going on after a write that took only some of them and
// after one that a signal interrupted, until all are taken or the host refuses or takes none.
// After an interruption it calls `interrupted` first, when given, which may throw to give up.
// Async-signal-safe as long as `put` is and `interrupted` is not given.
Written write_fully(int fd, const char* bytes, std::size_t size, WriteCall put = ::write,
                    void (*interrupted)() = nullptr);

}  // namespace veskar::platform
