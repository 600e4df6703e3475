// The page that the program runs in: it runs in a worker of its own, the page's terminal widget
// shows what it draws and sends the keys typed into it. The worker's script provides the three
// calls below (as globalThis.veskarPage); nothing here goes through the runtime's own terminal
// emulation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace veskar::platform::browser {

// Hands bytes to the page's terminal widget, in order.
void page_write(std::string_view bytes);

// The bytes the widget has sent since the last read, at most into.size() of them; waits for the
// first one at most timeout_ms (-1: without limit, 0: not at all). 0 when none came.
std::size_t page_read(std::span<std::uint8_t> into, int timeout_ms);

// Forgets the bytes sent and not read yet.
void page_discard();

}  // namespace veskar::platform::browser
