// Standard output as a byte sink: buffered, and a write that the host refuses or cuts short goes
// unnoticed (a closed pipe never stops the program).
#pragma once

#include <string>
#include <string_view>

namespace veskar::platform {

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void write(std::string_view bytes) = 0;
  virtual void flush() = 0;
};

// A sink that keeps the bytes until it is flushed or holds 8 KiB, then hands them to the host in
// one piece. A host's sink says how (hand_over) and flushes in its own destructor.
class BufferedSink : public ByteSink {
 public:
  void write(std::string_view bytes) final;
  void flush() final;

 protected:
  // What the host refuses is dropped, as the DOS console output was.
  virtual void hand_over(std::string_view bytes) = 0;

 private:
  std::string buffer_;
};

}  // namespace veskar::platform
