// The line ends of a file's bytes as an editor and as read a line see them: a line end of LF
// alone (which ends no line for read a line), of CR alone (which ends one for read a line, but
// an editor may show it and the next as one), an end-of-file mark with bytes behind it (which are
// never read), and the editor's line of a byte. What a file's format asks for is CR LF.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace veskar::textfile {

// Offsets in the bytes, as far as read a line reads them (up to an end-of-file mark).
struct LineEnds {
  std::optional<std::size_t> first_lf_alone;
  std::size_t lf_alone = 0;
  std::optional<std::size_t> first_cr_alone;
  std::size_t cr_alone = 0;
  std::optional<std::size_t> mark;  // an end-of-file mark with bytes behind it
  // No CR before the mark: read a line takes each LF for a line end, and no LF is alone.
  bool lf_line_ends = false;
};

LineEnds scan_line_ends(std::string_view bytes) noexcept;

// The line an editor shows a byte on: one more than the LFs before it. Asked in order of the
// offsets, each answer costs the bytes since the last.
class EditorLines {
 public:
  explicit EditorLines(std::string_view bytes) noexcept : bytes_(bytes) {}

  std::size_t at(std::size_t offset) noexcept;

 private:
  std::string_view bytes_;
  std::size_t offset_ = 0;
  std::size_t line_ = 1;
};

}  // namespace veskar::textfile
