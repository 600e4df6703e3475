#include "platform/browser/byte_sink.hpp"

#include <unistd.h>

#include "platform/browser/terminal.hpp"
#include "platform/posix/write_fully.hpp"

namespace veskar::platform {

bool browser::PageSink::hand_over(std::string_view bytes) noexcept {
  page_write(bytes);
  return true;
}

void write_standard_output(std::string_view bytes) {
  browser::PageSink().write(bytes);
}

// Standard error is the runtime's own, which the page's worker hands to the page: the words after
// a failure are shown beside the screen, not on it. It is written through the POSIX write loop
// (posix/write_fully.cpp), which the runtime's calls serve.
void write_standard_error(std::string_view bytes) {
  write_fully(STDERR_FILENO, bytes.data(), bytes.size());
}

}  // namespace veskar::platform
