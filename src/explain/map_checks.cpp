#include "explain/map_checks.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <tuple>
#include <utility>

#include "converter/match.hpp"
#include "converter/pass_rules.hpp"
#include "explain/causes.hpp"
#include "explain/line_walk.hpp"
#include "explain/phrases.hpp"
#include "platform/cp437.hpp"
#include "textfile/file_failure.hpp"

namespace veskar::explain {
namespace {

using converter::EntryKind;
using converter::keyword_matches;
using converter::kMapFile;
using converter::kMapName;

struct MapEntry {
  EntryKind kind;
  std::string kind_line;
  std::string keyword;
  std::string target;
  std::size_t line;  // of its kind, as an editor counts them; the keyword and the target follow
  std::size_t keyword_line;
};

class MapCheck {
 public:
  MapCheck(textfile::FileTable& files, const platform::HostFiles& host, const PathPrinter& paths)
      : files_(files), context_{host, paths} {}

  MapChecked run() {
    checked_.file = std::string(kMapName);
    if (open()) {
      read();
      check_entries();
    }
    checked_.entries = entries_.size();
    std::stable_sort(checked_.findings.begin(), checked_.findings.end(),
                     [](const Finding& a, const Finding& b) { return a.line < b.line; });
    return std::move(checked_);
  }

 private:
  void add(FindingKind kind, std::size_t line, std::string message,
           FailureCode failure = FailureCode::none) {
    checked_.findings.push_back({kind, checked_.file, line, std::move(message), failure, {}});
  }

  std::string stops(FailureCode code) const {
    return "the conversion stops with " + failure_name(code) + " at the first line it shows";
  }

  bool open() {
    try {
      files_.open_for_reading(kMapName, kMapFile);
      checked_.file = context_.paths.named(files_.host_path(kMapFile));
      return true;
    } catch (const Failure& failure) {
      add(FindingKind::map_not_opened, 0,
          stops(failure.code()) + ": " + file_cause(files_.failure(), context_), failure.code());
      return false;
    }
  }

  // The entries, three lines each, read as the pass reads them; a read that fails ends every
  // reading of the map: the pass stops at the first line it shows, after the entries before the
  // failing read have been applied to it.
  void read() {
    LineWalk walk(files_, kMapFile);
    std::array<std::string, 3> fields;
    std::array<std::size_t, 3> field_lines{};
    std::size_t got = 0;
    try {
      do {
        for (got = 0; got < fields.size(); ++got) {
          field_lines[got] = walk.next_line();
          fields[got].assign(walk.read());
        }
        entries_.push_back({converter::entry_kind(fields[0]), fields[0], fields[1], fields[2],
                            field_lines[0], field_lines[1]});
      } while (!walk.at_end());
    } catch (const Failure& failure) {
      const bool lacking = failure.code() == FailureCode::input_past_end_of_file && got > 0 &&
                           !files_.failure().lf_alone;
      const std::string when = lacking ? ", after the entries before it have been applied"
                               : failure.code() == FailureCode::input_past_end_of_file
                                   ? std::string()
                                   : ", while it reads this line of the map";
      add(FindingKind::map_read_fails, field_lines[got],
          stops(failure.code()) + when + ": " + file_cause(files_.failure(), context_),
          failure.code());
    }
    line_end_findings(walk, checked_.file, checked_.findings);
    files_.close(kMapFile);
  }

  void check_entries() {
    // The entries that can match a line, for the keyword that begins another.
    std::vector<const MapEntry*> matching;
    std::map<std::tuple<std::string, std::string, std::string>, std::size_t> seen;
    for (const MapEntry& entry : entries_) {
      if (entry.kind == EntryKind::other) {
        add(FindingKind::kind_not_0_or_1, entry.line,
            "the kind " + quoted(entry.kind_line) + " is neither \"0\" nor \"1\": the entry (" +
                lines_text(entry.line, entry.line + 2) +
                ") is read and does nothing; write 0 or 1 alone on the line");
        continue;
      }
      // The keyword taken as a line: a keyword that does not match itself holds a capital letter,
      // and no line, its capitals lowered, can match it.
      if (!keyword_matches(entry.keyword, entry.keyword)) {
        std::string lowered = entry.keyword;
        for (char& c : lowered) c = platform::ascii_lower(c);
        add(FindingKind::capital_letter, entry.keyword_line,
            "the source keyword " + quoted(entry.keyword) +
                " holds a capital letter: it never matches, since a line's capitals are lowered "
                "before the comparison; write it in small letters, " +
                quoted(lowered));
        continue;
      }
      if (entry.keyword.empty()) {
        add(FindingKind::empty_keyword, entry.keyword_line,
            "the source keyword is empty: the entry takes every line that is shown and writes " +
                quoted(entry.target) + " followed by " +
                (entry.kind == EntryKind::numeric ? "the line read as a number"
                                                  : "the whole line") +
                "; write its keyword, or remove the entry (" +
                lines_text(entry.line, entry.line + 2) + ")");
      } else {
        matching.push_back(&entry);
      }
      const auto [first, fresh] =
          seen.try_emplace({entry.kind_line, entry.keyword, entry.target}, entry.line);
      if (!fresh) {
        add(FindingKind::entry_twice, entry.line,
            "this entry (" + lines_text(entry.line, entry.line + 2) + ") stands at line " +
                number(first->second) +
                " too: each line it takes is written twice; remove one of them");
      }
    }
    keywords_that_begin_others(matching);
  }

  // In keyword order the keywords that one keyword begins come straight behind it.
  void keywords_that_begin_others(std::vector<const MapEntry*> matching) {
    std::stable_sort(matching.begin(), matching.end(),
                     [](const MapEntry* a, const MapEntry* b) { return a->keyword < b->keyword; });
    for (std::size_t i = 0; i < matching.size(); ++i) {
      const MapEntry& entry = *matching[i];
      if (entry.keyword.back() == ' ') continue;
      const MapEntry* other = nullptr;
      std::size_t others = 0;
      for (std::size_t j = i + 1;
           j < matching.size() && keyword_matches(matching[j]->keyword, entry.keyword); ++j) {
        if (matching[j]->keyword == entry.keyword) continue;
        if (!other) other = matching[j];
        ++others;
      }
      if (!other) continue;
      add(FindingKind::keyword_begins_another, entry.keyword_line,
          "the source keyword " + quoted(entry.keyword) + " begins the keyword " +
              quoted(other->keyword) + " of the entry at line " + number(other->line) +
              (others > 1 ? " (and " + number(others - 1) + " more)" : std::string()) +
              " with no blank to end it: it takes every line that entry takes too; if it is "
              "meant for the word alone, end it with a blank, " +
              quoted(entry.keyword + " ") + ", and its target keyword too");
    }
  }

  textfile::FileTable& files_;
  CauseContext context_;
  MapChecked checked_;
  std::vector<MapEntry> entries_;
};

}  // namespace

MapChecked check_map(textfile::FileTable& files, const platform::HostFiles& host,
                     const PathPrinter& paths) {
  return MapCheck(files, host, paths).run();
}

}  // namespace veskar::explain
