#include "platform/posix/terminal_charset.hpp"

#include <iconv.h>
#include <langinfo.h>

#include <array>
#include <clocale>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

namespace veskar::platform {
namespace {

// The set's name as glibc gives it is "UTF-8"; other C libraries and hand-made locales spell it
// "utf8" as well.
bool is_utf8(std::string_view codeset) {
  std::string folded;
  for (const char c : codeset) {
    if (c != '-' && c != '_') folded += ascii_lower(c);
  }
  return folded == "utf8";
}

// One direction of iconv, opened once for all 256 bytes.
class Conversion {
 public:
  Conversion(const std::string& to, const std::string& from)
      : cd_(::iconv_open(to.c_str(), from.c_str())) {}
  ~Conversion() {
    if (opened()) ::iconv_close(cd_);
  }
  Conversion(const Conversion&) = delete;
  Conversion& operator=(const Conversion&) = delete;

  bool opened() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // The character converted, with whatever ends a shift state; nothing where it has no
  // conversion. `inexact`: a transliteration or the set's replacement character stands for it.
  std::optional<std::string> convert(std::string_view character, bool& inexact) const {
    char in[8];
    char out[16];
    if (character.size() > sizeof in) return std::nullopt;
    std::memcpy(in, character.data(), character.size());
    char* from = in;
    std::size_t from_left = character.size();
    char* to = out;
    std::size_t to_left = sizeof out;
    ::iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // the initial shift state
    const std::size_t done = ::iconv(cd_, &from, &from_left, &to, &to_left);
    if (done == static_cast<std::size_t>(-1) || from_left != 0) return std::nullopt;
    if (::iconv(cd_, nullptr, nullptr, &to, &to_left) == static_cast<std::size_t>(-1)) {
      return std::nullopt;
    }
    inexact = done > 0;
    return std::string(out, static_cast<std::size_t>(to - out));
  }

 private:
  iconv_t cd_;
};

// What the tables are made of: the one byte of the set that draws each cell's glyph (none where
// the set has no single byte for it), and the character each byte of the set stands for on its
// own (none where it is no character alone: a lead byte, a byte the set leaves out).
struct SetBytes {
  std::array<std::optional<std::uint8_t>, 256> glyph;
  std::array<std::optional<char32_t>, 256> character;
};

SetBytes ascii_bytes() {
  SetBytes set;
  for (std::size_t byte = 0; byte < 256; ++byte) {
    const char32_t point = cp437_code_point(static_cast<std::uint8_t>(byte));
    if (point < 0x80) set.glyph[byte] = static_cast<std::uint8_t>(point);
    if (byte < 0x80) set.character[byte] = static_cast<char32_t>(byte);
  }
  return set;
}

std::optional<SetBytes> iconv_bytes(const std::string& codeset) {
  // From the glyphs as this program draws them, not from the C library's IBM437, which has the
  // control characters at 00h-1Fh and 7Fh where the PC shows ☺ and ⌂.
  const Conversion to_set(codeset + "//TRANSLIT", "UTF-8");
  const Conversion from_set("UTF-32LE", codeset);
  if (!to_set.opened() || !from_set.opened()) return std::nullopt;
  SetBytes set;
  for (std::size_t byte = 0; byte < 256; ++byte) {
    bool inexact = false;
    const auto glyph = to_set.convert(cp437_utf8(static_cast<std::uint8_t>(byte)), inexact);
    // A '?' that stands in for a character is the set's "no such glyph"; the stand-ins read
    // better.
    if (glyph && glyph->size() == 1 && !((*glyph)[0] == '?' && inexact)) {
      set.glyph[byte] = static_cast<std::uint8_t>((*glyph)[0]);
    }
    const char alone = static_cast<char>(byte);
    const auto point = from_set.convert({&alone, 1}, inexact);
    if (point && point->size() == 4) {
      const auto unit = [&](std::size_t k) {
        return static_cast<char32_t>(static_cast<std::uint8_t>((*point)[k])) << (8 * k);
      };
      set.character[byte] = unit(0) | unit(1) | unit(2) | unit(3);
    }
  }
  return set;
}

// C0, DEL and C1: a byte that stands for one of them would act on the terminal, not be drawn.
bool is_control(char32_t point) {
  return point < 0x20 || (point >= 0x7F && point <= 0x9F);
}

TerminalCharset tables(std::string_view codeset, const SetBytes& set) {
  std::array<std::uint8_t, 256> glyphs{};
  std::array<std::uint8_t, 256> typed{};
  for (std::size_t byte = 0; byte < 256; ++byte) {
    const auto& glyph = set.glyph[byte];
    const bool drawn = glyph && *glyph >= 0x20 && *glyph != 0x7F && set.character[*glyph] &&
                       !is_control(*set.character[*glyph]);
    glyphs[byte] =
        drawn ? *glyph : static_cast<std::uint8_t>(cp437_stand_in(static_cast<std::uint8_t>(byte)));
    const auto& character = set.character[byte];
    typed[byte] = byte < 0x80 ? static_cast<std::uint8_t>(byte)
                  : character ? cp437_byte(*character)
                              : 0;
  }
  return {std::string(codeset), GlyphTable::single_byte(glyphs), TypedBytes::single_byte(typed)};
}

}  // namespace

TerminalCharset terminal_charset(std::string_view codeset) {
  if (is_utf8(codeset)) return {std::string(codeset), GlyphTable(), TypedBytes()};
  const auto set = iconv_bytes(std::string(codeset));
  return tables(codeset, set ? *set : ascii_bytes());
}

TerminalCharset locale_charset() {
  // A locale this system lacks says nothing of the terminal (nor does the C locale it leaves):
  // the cells stay the UTF-8 they always were.
  if (std::setlocale(LC_CTYPE, "") == nullptr) return terminal_charset("UTF-8");
  return terminal_charset(::nl_langinfo(CODESET));
}

}  // namespace veskar::platform
