// Code page 437, the PC's character set, as the terminal draws it: every one of the 256 bytes
// has a glyph, the control bytes included (01h is ☺, 1Bh is ←), so no shown byte ever reaches
// the terminal as a control character.
#pragma once

#include <array>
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

// A plain ASCII character that reads as the byte's glyph, for a terminal whose character set
// lacks it: the letter of an accented one, + - | = for box drawing, # for blocks and shades, *
// for the square FEh, ? where nothing reads well. 20h-7Eh are themselves.
char cp437_stand_in(std::uint8_t byte) noexcept;

// What a terminal is sent for each of the 256 cell bytes. The default is the UTF-8 of every
// glyph; a terminal of a single-byte set gets one byte for each, so every cell stays one column
// wide.
class GlyphTable {
 public:
  GlyphTable() noexcept;
  static GlyphTable single_byte(const std::array<std::uint8_t, 256>& bytes) noexcept;

  std::string_view operator[](std::uint8_t byte) const noexcept {
    return {glyphs_[byte].bytes, glyphs_[byte].size};
  }
  void append(std::string& out, std::string_view bytes) const;

  struct Glyph {
    char bytes[3];
    std::uint8_t size;
  };

 private:
  std::array<Glyph, 256> glyphs_;
};

// The only letters whose case the program folds, as DOS folds file names and device names: A to Z
// and a to z. Code page 437's accented letters keep their case.
constexpr char ascii_lower(char c) noexcept {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}
constexpr char ascii_upper(char c) noexcept {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c;
}

}  // namespace veskar::platform
