// The page that the program runs in: it runs in a worker of its own, the page's terminal widget
// shows what it draws and sends the keys typed into it. The worker's script provides the three
// calls below (as globalThis.veskarPage); nothing here goes through the runtime's own terminal
// emulation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/terminal_display.hpp"

namespace veskar::platform::browser {

// Hands bytes to the page's terminal widget, in order.
void page_write(std::string_view bytes);

// The longest piece the widget sends at once: the page's key ring (web/keyring.js) cuts what is
// typed into pieces no longer, and tests/web/page_numbers_test.py holds the two lengths
// together.
inline constexpr std::size_t kLongestPiece = 255;

// The next piece of bytes the widget sent: all the bytes of one key (its sequence), or a part of
// a pasted text. Waits for it at most timeout_ms (-1: without limit, 0: not at all); into holds
// kLongestPiece bytes or more. Returns its length, 0 when none came.
std::size_t page_read(std::span<std::uint8_t> into, int timeout_ms);

// Forgets the bytes sent and not read yet.
void page_discard();

// A terminal display's output on the widget, which takes every byte.
class PageOutput final : public TerminalOutput {
 public:
  std::size_t write(std::string_view bytes) override {
    page_write(bytes);
    return bytes.size();
  }
};

}  // namespace veskar::platform::browser
