// What veskar --check finds, as plain data, so that a caller other than the command line (the
// page, as files are added) can show it as it likes: the findings, each at the file and, where it
// is about one, the line, and the forecast of the conversion. The kinds of finding are listed
// once, below, with the name a caller knows them by and whether they are about a line.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lifecycle/failure.hpp"

namespace veskar::explain {

enum class FindingKind : std::uint8_t {
  // The paths.
  source_not_opened,  // the name breaks a DOS rule, or the host refuses the file
  source_is_device,   // the check reads files only
  // Either file: what the check leaves unread, as the conversion would read it without end.
  would_wait,       // a named pipe, or a read that waits for bytes to come
  not_a_file,       // a device of the host, a stream of bytes
  not_read_to_end,  // more than the check reads
  // The map and the source alike.
  lf_alone,    // a line end of LF alone: the pass reads on into the next line
  cr_alone,    // a line end of CR alone: the pass ends the line, an editor may not
  early_mark,  // an end-of-file mark with bytes behind it, which are never read
  // The map.
  map_not_opened,
  map_read_fails,   // empty, a line count not a multiple of three, anything after the last entry
  kind_not_0_or_1,  // the entry is read and does nothing
  capital_letter,   // in a source keyword: it never matches
  empty_keyword,    // it matches every shown line
  keyword_begins_another,  // it takes every line of the other entry too
  entry_twice,             // each line it takes is written twice
  // The source.
  source_read_fails,    // an empty source, a line past the length limit
  entry_fails,          // an entry raises a failure on this line (a number it cannot read, ...)
  keyword_inside_word,  // an entry takes a line whose word goes on behind its keyword
  tab_after_keyword,    // an entry whose keyword ends in a blank misses a line with a tab there
};

struct FindingKindName {
  FindingKind kind;
  std::string_view name;
  // A finding of this kind is about a line of its file; else about the file as a whole (one that
  // cannot be read at all, a device), and it names no line.
  bool has_line;
};

// Every kind, in the order of the enum.
inline constexpr std::array<FindingKindName, 19> kFindingKinds{{
    {FindingKind::source_not_opened, "source_not_opened", false},
    {FindingKind::source_is_device, "source_is_device", false},
    {FindingKind::would_wait, "would_wait", false},
    {FindingKind::not_a_file, "not_a_file", false},
    {FindingKind::not_read_to_end, "not_read_to_end", false},
    {FindingKind::lf_alone, "lf_alone", true},
    {FindingKind::cr_alone, "cr_alone", true},
    {FindingKind::early_mark, "early_mark", true},
    {FindingKind::map_not_opened, "map_not_opened", false},
    {FindingKind::map_read_fails, "map_read_fails", true},
    {FindingKind::kind_not_0_or_1, "kind_not_0_or_1", true},
    {FindingKind::capital_letter, "capital_letter", true},
    {FindingKind::empty_keyword, "empty_keyword", true},
    {FindingKind::keyword_begins_another, "keyword_begins_another", true},
    {FindingKind::entry_twice, "entry_twice", true},
    {FindingKind::source_read_fails, "source_read_fails", true},
    {FindingKind::entry_fails, "entry_fails", true},
    {FindingKind::keyword_inside_word, "keyword_inside_word", true},
    {FindingKind::tab_after_keyword, "tab_after_keyword", true},
}};

constexpr const FindingKindName& kind_of(FindingKind kind) noexcept {
  return kFindingKinds[static_cast<std::size_t>(kind)];
}

constexpr bool kinds_follow_the_enum() {
  for (std::size_t row = 0; row < kFindingKinds.size(); ++row) {
    if (static_cast<std::size_t>(kFindingKinds[row].kind) != row) return false;
  }
  return true;
}
static_assert(kinds_follow_the_enum(),
              "a row of kFindingKinds stands where another kind's belongs");

struct Finding {
  FindingKind kind;
  std::string file;     // as the user names it (printed_path.hpp), its bytes as they are
  std::size_t line;     // from 1, for a kind that has a line; 0 for one about the whole file
  std::string message;  // what will happen; what to do
  FailureCode failure = FailureCode::none;  // the failure the pass raises for it, if any
  // A name the rules refuse: one that they take, made of it as DOS cut long names, when a new
  // name mends the breach.
  std::optional<std::string> name_it_could_take;

  bool has_line() const noexcept { return kind_of(kind).has_line; }
};

// What a conversion of the source with this map will come to.
struct Forecast {
  // False when the source could not be opened, is a device, or the check did not read it or
  // the map to the end (a finding says why); nothing below is then counted.
  bool source_read = false;
  bool map_unread = false;    // the map was not read to its end, so the source is not read either
  bool stopped = false;       // the check stopped before the source's end
  bool lf_line_ends = false;  // the source holds no CR, and is read with LF line ends
  std::size_t shown = 0;      // lines of the source that are not comments
  std::size_t carried = 0;    // of those, lines that some entry takes
  std::size_t unmatched = 0;  // lines that no entry takes: what --unmatched lists
  // The failure that ends the run, none when it ends normally; where it comes: the source line
  // (0 when it comes before any line is read) and how many lines have been shown by then.
  FailureCode failure = FailureCode::none;
  std::size_t failure_line = 0;
  std::size_t shown_before_failure = 0;
};

struct CheckResult {
  std::vector<Finding> findings;
  std::string map_file;  // as the findings name it
  std::size_t entries = 0;
  // A file that holds no CR is read with LF line ends, each LF ending a line: no fault, but
  // what the check says of it, as a note.
  bool map_lf_line_ends = false;
  std::optional<std::string> source_file;  // when a source was named
  Forecast forecast;                       // when a source was named
};

}  // namespace veskar::explain
