// Standard output as a byte sink: buffered, and a write that the host refuses or cuts short goes
// unnoticed (a closed pipe never stops the program).
#pragma once

#include <string_view>

namespace veskar::platform {

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void write(std::string_view bytes) = 0;
  virtual void flush() = 0;
};

}  // namespace veskar::platform
