/*
 * Hands up to 256 bytes per fill to the key decoder; a discard empties both decoder and page.
 */
#include "platform/browser/page_keys.hpp"

#include <cstdint>

#include "platform/browser/page.hpp"

namespace veskar::platform::browser {

void PageKeys::fill(int timeout_ms) {
  std::uint8_t bytes[256];
  received(bytes, page_read(bytes, timeout_ms));
}

void PageKeys::discard() {
  DecodedKeys::discard();
  page_discard();
}

}  // namespace veskar::platform::browser
