#include "platform/browser/terminal_keys.hpp"

#include <cstdint>

#include "platform/browser/terminal.hpp"

namespace veskar::platform::browser {

void PageKeys::fill(int timeout_ms) {
  std::uint8_t bytes[kLongestPiece];
  const std::size_t count = page_read(bytes, timeout_ms);
  received(bytes, count);
  // A key's bytes end with their piece: no pause needed to tell Esc from a sequence.
  if (count > 0) end_of_sequence();
}

void PageKeys::discard() {
  DecodedKeys::discard();
  page_discard();
}

}  // namespace veskar::platform::browser
