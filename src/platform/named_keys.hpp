// The PC keys that have names rather than characters: the cursor pad, the function keys and
// Shift+Tab, each with a scan code of its own alone and with Shift, Ctrl and Alt. The terminal's
// key decoder finds them by their sequences, the Windows console's keys by their virtual keys.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/keys.hpp"

namespace veskar::platform {

enum class NamedKey : std::uint8_t {
  up,
  down,
  right,
  left,
  home,
  end,
  insert,
  del,
  page_up,
  page_down,
  f1,
  f2,
  f3,
  f4,
  f5,
  f6,
  f7,
  f8,
  f9,
  f10,
  f11,
  f12,
  back_tab,  // the last: kNamedKeys counts up to it
};
inline constexpr std::size_t kNamedKeys = static_cast<std::size_t>(NamedKey::back_tab) + 1;

// The modifier keys held, as bits: xterm's modifier parameter is 1 plus them.
namespace modifier {
inline constexpr unsigned kShift = 1;
inline constexpr unsigned kAlt = 2;
inline constexpr unsigned kCtrl = 4;
}  // namespace modifier

// The PC key of a named key with the modifiers held; nullopt where the PC keyboard gives that
// combination no code (the key is then dropped).
std::optional<Key> named_key(NamedKey named, unsigned modifiers);

}  // namespace veskar::platform
