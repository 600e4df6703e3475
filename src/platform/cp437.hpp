// Code page 437, the PC's character set, as the terminal draws it: every one of the 256 bytes
// has a glyph, the control bytes included (01h is ☺, 1Bh is ←), so no shown byte ever reaches
// the terminal as a control character.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace veskar::platform {

// The Unicode code point of a byte's glyph. NUL is drawn as a blank, FFh as a no-break space.
char32_t cp437_code_point(std::uint8_t byte) noexcept;

// The UTF-8 bytes of a byte's glyph: one to three bytes.
std::string_view cp437_utf8(std::uint8_t byte) noexcept;

// The byte whose glyph is the code point; 0 when code page 437 has no such glyph (NUL's blank
// is the space's).
std::uint8_t cp437_byte(char32_t code_point) noexcept;

// Appends the UTF-8 of every byte's glyph.
void append_cp437_utf8(std::string& out, std::string_view bytes);

// The only letters whose case the program folds, as DOS folds file names and device names: A to Z
// and a to z. Code page 437's accented letters keep their case.
constexpr char ascii_lower(char c) noexcept {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}
constexpr char ascii_upper(char c) noexcept {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c;
}

}  // namespace veskar::platform
