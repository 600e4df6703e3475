// The terminal's character set, as the locale names it (LC_ALL, LC_CTYPE, LANG), and the two
// tables the terminal display and the key decoder take from it. A UTF-8 set keeps the defaults;
// any other is converted through the C library's iconv once, at start, byte by byte: each cell
// gets one byte of the set (its glyph where the set has it, else a plain stand-in), and each
// typed byte the code page 437 byte it stands for.
#pragma once

#include <string>
#include <string_view>

#include "platform/cp437.hpp"
#include "platform/key_decoder.hpp"

namespace veskar::platform {

struct TerminalCharset {
  std::string codeset;  // as nl_langinfo(CODESET) names it
  GlyphTable glyphs;
  TypedBytes typed;
};

// The tables for the named set. A set that iconv cannot convert to or from is taken for ASCII.
TerminalCharset terminal_charset(std::string_view codeset);

// The locale's character classes from the environment (LC_CTYPE alone: numbers and messages stay
// the C locale's), and the tables of its set; UTF-8 where the system has no such locale.
TerminalCharset locale_charset();

}  // namespace veskar::platform
