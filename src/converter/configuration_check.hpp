// veskar --check: what the conversion pass will make of the keyword map and, when one is named,
// of a source configuration, found before a run and said in words, each finding at the file and
// line it is about. The check reads the files through the file table and judges them by the
// pass's own rules (the entry kinds, the comment test, the match test, the number text, the name
// rules), so what it predicts is what the pass then does; it opens nothing for writing.
//
// The findings are plain data, so that a caller other than the command line (the page, as files
// are added) can show them as it likes; check_report() gives the printed form.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lifecycle/failure.hpp"
#include "platform/host_files.hpp"
#include "textfile/file_table.hpp"

namespace veskar::converter {

enum class FindingKind {
  // The paths.
  source_not_opened,  // the name breaks a DOS rule, or the host refuses the file
  source_is_device,   // the check reads files only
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
};

struct Finding {
  FindingKind kind;
  std::string file;                         // as an editor opens it from the working directory
  std::size_t line;                         // from 1
  std::string message;                      // what will happen; what to do
  FailureCode failure = FailureCode::none;  // the failure the pass raises for it, if any
  // A name the rules refuse: one that they take, made of it as DOS cut long names, when a new
  // name mends the breach.
  std::optional<std::string> name_it_could_take;
};

// What a conversion of the source with this map will come to.
struct Forecast {
  bool source_read = false;   // false when the source could not be opened, or is a device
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
  std::optional<std::string> source_file;  // when a source was named
  Forecast forecast;                       // when a source was named
};

// Reads veskar.dat in the working directory and, when given, the source (a DOS path, as the
// dialogue's answers are), each as the pass would open it. `host` is the one the table works on.
CheckResult check_configuration(textfile::FileTable& files, platform::HostFiles& host,
                                std::optional<std::string_view> source_path);

// "FILE:LINE: message", the form compilers and linters use, with a line end.
std::string finding_line(const Finding& finding);
// One line: how many findings, the map's entries, the source's counts and the forecast.
std::string summary_line(const CheckResult& result);
// Every finding line, then the summary line.
std::string check_report(const CheckResult& result);

}  // namespace veskar::converter
