/*
 * Carries bytes between the program's memory and the worker's script: output leaves as a copy of
 * the heap range, input is stored straight into the caller's buffer.
 */
#include "platform/browser/terminal.hpp"

#include <emscripten.h>

// clang-format off
EM_JS(void, veskar_page_write, (const char* bytes, int size), {
  globalThis.veskarPage.write(HEAPU8.slice(bytes, bytes + size));
});

// subarray is a view of the heap; with slice, the bytes read would land in a copy.
EM_JS(int, veskar_page_read, (unsigned char* into, int capacity, int timeout_ms), {
  return globalThis.veskarPage.read(HEAPU8.subarray(into, into + capacity), timeout_ms);
});

EM_JS(void, veskar_page_discard, (), {
  globalThis.veskarPage.discard();
});
// clang-format on

namespace veskar::platform::browser {

void page_write(std::string_view bytes) {
  if (!bytes.empty()) veskar_page_write(bytes.data(), static_cast<int>(bytes.size()));
}

std::size_t page_read(std::span<std::uint8_t> into, int timeout_ms) {
  const int got = veskar_page_read(into.data(), static_cast<int>(into.size()), timeout_ms);
  // A negative result also counts as nothing read; cast as it is, it would become a huge length.
  return got > 0 ? static_cast<std::size_t>(got) : 0;
}

void page_discard() {
  veskar_page_discard();
}

}  // namespace veskar::platform::browser
