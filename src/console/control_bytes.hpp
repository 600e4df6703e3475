// The bytes that the console gives an effect of their own when a program writes them, on the PC
// screen and, as far as the column they reach goes, on redirected standard output. Every other
// byte is shown as its glyph.
#pragma once

#include <cstdint>

namespace veskar::console {

inline constexpr std::uint8_t kBell = 0x07;
inline constexpr std::uint8_t kTab = 0x09;
inline constexpr std::uint8_t kLineFeed = 0x0A;
inline constexpr std::uint8_t kHome = 0x0B;
inline constexpr std::uint8_t kFormFeed = 0x0C;
inline constexpr std::uint8_t kReturn = 0x0D;
inline constexpr std::uint8_t kRight = 0x1C;
inline constexpr std::uint8_t kLeft = 0x1D;
inline constexpr std::uint8_t kUp = 0x1E;
inline constexpr std::uint8_t kDown = 0x1F;

inline constexpr int kTabWidth = 8;

constexpr bool acts(std::uint8_t byte) {
  switch (byte) {
    case kBell:
    case kTab:
    case kLineFeed:
    case kHome:
    case kFormFeed:
    case kReturn:
    case kRight:
    case kLeft:
    case kUp:
    case kDown:
      return true;
    default:
      return false;
  }
}

// A tab stop is a column one more than a multiple of eight: 1, 9, 17, ...
constexpr bool at_tab_stop(int column) {
  return (column - 1) % kTabWidth == 0;
}

}  // namespace veskar::console
