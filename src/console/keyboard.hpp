// Poll the keyboard and wait for a key.
#pragma once

#include <string>

#include "platform/keys.hpp"

namespace veskar::console {

// A text of 0, 1 or 2 bytes: a character key's byte, or 00h and the scan code of a two-byte key
// of the poll's list; returns at once. Redirected standard input that has run out ends the
// program with the normal end.
std::string poll_keyboard(platform::KeySource& keys);

// Polls until a key comes; the key is discarded. Keys typed ahead beyond it stay.
void wait_for_key(platform::KeySource& keys);

}  // namespace veskar::console
