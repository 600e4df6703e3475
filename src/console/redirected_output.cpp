#include "console/redirected_output.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "console/control_bytes.hpp"

namespace veskar::console {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

// How many bytes at the start of `bytes` are glyphs only. Every byte that acts lies below the
// blank, so eight bytes at a time are passed over while none of them does: a byte below 0x20 is
// one whose top three bits are clear.
std::size_t glyph_run(std::string_view bytes) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  std::size_t glyphs = 0;
  for (; glyphs + sizeof(std::uint64_t) <= bytes.size(); glyphs += sizeof(std::uint64_t)) {
    std::uint64_t word;
    std::memcpy(&word, bytes.data() + glyphs, sizeof word);
    const std::uint64_t top = word & (kOnes * 0xE0);
    if (((top - kOnes) & ~top & (kOnes * 0x80)) != 0) break;  // a byte with top bits clear
  }
  while (glyphs < bytes.size() && !acts(static_cast<std::uint8_t>(bytes[glyphs]))) ++glyphs;
  return glyphs;
}

}  // namespace

// A run of glyphs goes out in one piece and moves the column a step per byte.
void RedirectedOutput::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const std::size_t glyphs = glyph_run(bytes);
    if (glyphs > 0) {
      out_.write(bytes.substr(0, glyphs));
      advance(glyphs);
      bytes.remove_prefix(glyphs);
      continue;
    }
    const auto byte = static_cast<std::uint8_t>(bytes.front());
    bytes.remove_prefix(1);
    if (byte == kReturn || byte == kLineFeed) {
      out_.write(kLineEnd);
      column_ = 1;
      continue;
    }
    out_.write(std::string_view(reinterpret_cast<const char*>(&byte), 1));
    const int visible = std::min(column_, width_);
    switch (byte) {
      case kTab:
        do {
          advance(1);
        } while (!at_tab_stop(column_) && column_ <= width_);
        break;
      case kHome:
      case kFormFeed:
        column_ = 1;
        break;
      case kRight:
        column_ = visible < width_ ? visible + 1 : 1;
        break;
      case kLeft:
        column_ = visible > 1 ? visible - 1 : 1;
        break;
      default:  // the bell, up and down leave the column
        break;
    }
  }
}

void RedirectedOutput::new_line() {
  out_.write(kLineEnd);
  column_ = 1;
}

void RedirectedOutput::bell() {
  const auto bell = static_cast<char>(kBell);
  out_.write(std::string_view(&bell, 1));
}

// A glyph at column W + 1 (pending wrap) lands in column 1 of the next line and leaves the
// column at 2.
void RedirectedOutput::advance(std::size_t glyphs) {
  while (glyphs > 0) {
    if (column_ > width_) {
      column_ = 2;
      --glyphs;
      continue;
    }
    const std::size_t step = std::min(glyphs, static_cast<std::size_t>(width_ + 1 - column_));
    column_ += static_cast<int>(step);
    glyphs -= step;
  }
}

}  // namespace veskar::console
