// The keyboard outside the answer editor: the wait for a key, and the keys that a file opened on
// the keyboard device reads.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "console/screen.hpp"
#include "platform/keys.hpp"

namespace veskar::console {

// What a poll of the keyboard makes of one key: a character key's byte, or 00h and the scan code
// of a two-byte key that the poll hands on; nothing for a key it takes and drops (Ctrl+Break, the
// two-byte keys outside its range). A byte of redirected standard input is itself, whatever it is.
std::optional<std::string> poll_text(platform::Key key);

// Returns once a key with a poll text has been taken; the key is discarded, and keys typed ahead
// beyond it stay. Redirected standard input that has run out ends the program with the normal
// end.
void wait_for_key(platform::KeySource& keys);

// The next character key's byte, for the keyboard device: what was drawn is shown first, and
// two-byte keys and Ctrl+Break are passed over. Nothing when the keys have run out (redirected
// standard input exhausted).
std::optional<std::uint8_t> read_device_key(Screen& screen, platform::KeySource& keys);

}  // namespace veskar::console
