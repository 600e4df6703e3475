// The line ends of a file's bytes, as the check tells a user of them: LF alone, CR alone (a CR
// straight behind an LF belongs to that LF's line end), an end-of-file mark with bytes behind it
// (bytes behind it are not scanned), and the editor's line of a byte.
#include "textfile/line_ends.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>
#include <vector>

namespace veskar::textfile {
namespace {

using std::nullopt;

struct EndsCase {
  std::string_view bytes;
  std::optional<std::size_t> first_lf_alone;
  std::size_t lf_alone;
  std::optional<std::size_t> first_cr_alone;
  std::size_t cr_alone;
  std::optional<std::size_t> mark;
  bool lf_line_ends = false;
};

TEST(LineEnds, EachKindOfLineEndIsFoundAndCounted) {
  const std::vector<EndsCase> cases = {
      {"", nullopt, 0, nullopt, 0, nullopt},
      {"a\r\nb\r\n", nullopt, 0, nullopt, 0, nullopt},
      // No CR at all: read with LF line ends, so no LF is alone.
      {"a\nb\n", nullopt, 0, nullopt, 0, nullopt, true},
      {"\na", nullopt, 0, nullopt, 0, nullopt, true},
      {"a\nb\r\n", 1, 1, nullopt, 0, nullopt},
      {"a\rb\r", nullopt, 0, 1, 2, nullopt},
      {"a\r", nullopt, 0, 1, 1, nullopt},
      {"\ra", nullopt, 0, 0, 1, nullopt},
      // LF CR: one line end of LF alone, the CR its own.
      {"a\n\rb\r\n", 1, 1, nullopt, 0, nullopt},
      {"a\r\nb\nc\rd\r\n", 4, 1, 6, 1, nullopt},
      // The mark ends what is read: nothing behind it counts.
      {"a\r\n\x1a"
       "b\nc\r",
       nullopt, 0, nullopt, 0, 3},
      {"a\n\x1a", nullopt, 0, nullopt, 0, nullopt, true},
      // A CR behind the mark is not read: the LFs before it end lines.
      {"a\nb\x1a\r\n", nullopt, 0, nullopt, 0, 3, true},
  };
  for (const EndsCase& c : cases) {
    const LineEnds ends = scan_line_ends(c.bytes);
    SCOPED_TRACE(::testing::PrintToString(std::string(c.bytes)));
    EXPECT_EQ(ends.first_lf_alone, c.first_lf_alone);
    EXPECT_EQ(ends.lf_alone, c.lf_alone);
    EXPECT_EQ(ends.first_cr_alone, c.first_cr_alone);
    EXPECT_EQ(ends.cr_alone, c.cr_alone);
    EXPECT_EQ(ends.mark, c.mark);
    EXPECT_EQ(ends.lf_line_ends, c.lf_line_ends);
  }
}

TEST(LineEnds, AnEditorsLineIsOneMoreThanTheLfsBefore) {
  constexpr std::string_view kBytes = "a\r\nb\nc\rd\r\n";
  EditorLines lines(kBytes);
  // Asked forwards, then back: the same answers either way.
  const std::vector<std::pair<std::size_t, std::size_t>> asked = {
      {0, 1}, {2, 1}, {3, 2}, {5, 3}, {6, 3}, {9, 3}, {10, 4}, {50, 4}, {4, 2}, {0, 1}};
  for (const auto& [offset, line] : asked) EXPECT_EQ(lines.at(offset), line) << offset;
}

}  // namespace
}  // namespace veskar::textfile
