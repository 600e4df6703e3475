/*
 * Rehearses a conversion: it reads the map and, when one is named, the source file as the pass
 * would, and gathers findings for the user together with a forecast of where the pass stops.
 * check_configuration builds one Check, whose run reads the map into entries, checks those entries
 * against each other, then tries them on each shown source line; the map has to come first, since
 * the source walk uses its entries and its failure code. Reading goes through LineWalk, which sets
 * the lines the pass reads against the lines an editor shows, as the two differ when line ends are
 * not CR LF. The functions at the end turn the result into the printed report.
 */
#include "converter/configuration_check.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <tuple>
#include <utility>

#include "converter/match.hpp"
#include "converter/numeric_entry.hpp"
#include "converter/pass_rules.hpp"
#include "converter/words.hpp"
#include "numtext/number_writer.hpp"
#include "platform/cp437.hpp"
#include "textfile/device_table.hpp"
#include "textfile/file_record.hpp"
#include "textfile/host_paths.hpp"
#include "textfile/name_rules.hpp"

namespace veskar::converter {
namespace {

using namespace words;
using textfile::FileTable;
using textfile::NameBreach;
using textfile::NameRule;

using textfile::kLongestLineRead;

std::string lines_text(std::size_t first, std::size_t last) {
  return first == last ? "line " + number(first) : "lines " + number(first) + " to " + number(last);
}

// The line an editor shows a byte on: one more than the LFs before it.
class EditorLines {
 public:
  explicit EditorLines(std::string_view bytes) : bytes_(bytes) {}

  std::size_t at(std::size_t offset) {
    if (offset < offset_) {
      offset_ = 0;
      line_ = 1;
    }
    // The second bound stops the count at the last byte, so an offset past the end gives the line
    // that the end lies on.
    for (; offset_ < offset && offset_ < bytes_.size(); ++offset_) line_ += bytes_[offset_] == '\n';
    return line_;
  }

 private:
  // A view, not a copy: the bytes have to outlive this object.
  std::string_view bytes_;
  std::size_t offset_ = 0;
  // Goes with offset_: one more than the LFs in front of it. The two change together or the next
  // count is off.
  std::size_t line_ = 1;
};

// The line ends of a file as its bytes hold them, as far as the pass reads (up to an end-of-file
// mark): what the file's format asks for is CR LF.
struct LineEnds {
  // The firsts are offsets from 0, for the line a finding points at; the counts include that first
  // one.
  std::optional<std::size_t> first_lf_alone;
  std::size_t lf_alone = 0;
  std::optional<std::size_t> first_cr_alone;
  std::size_t cr_alone = 0;
  std::optional<std::size_t> mark;  // an end-of-file mark with bytes behind it
};

// Example: in "a\r\nb\nc\rd" the LF at 2 has its CR, the LF at 4 is alone and so is the CR at 6.
LineEnds scan_line_ends(std::string_view bytes) {
  LineEnds ends;
  const std::size_t mark = bytes.find(static_cast<char>(textfile::kEndOfFileMark));
  // A mark that is the very last byte hides nothing and is not recorded.
  if (mark != std::string_view::npos && mark + 1 < bytes.size()) ends.mark = mark;
  // Bytes behind the mark are never read by the pass, so their line ends must not count. With no
  // mark find gave npos, and substr keeps everything.
  bytes = bytes.substr(0, mark);
  // A file with no CR is read with LF line ends: each of its LFs ends a line.
  if (bytes.find('\r') == std::string_view::npos) return ends;
  // The tests against 0 and size keep the looks at the neighbours in range. They also make an LF
  // at the very start, and a CR at the very end or straight before the mark, count as alone,
  // unless that CR follows an LF.
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) {
      if (!ends.first_lf_alone) ends.first_lf_alone = i;
      ++ends.lf_alone;
    }
    // A CR straight behind an LF is part of the line, and the LF has been counted.
    if (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n') &&
        (i == 0 || bytes[i - 1] != '\n')) {
      if (!ends.first_cr_alone) ends.first_cr_alone = i;
      ++ends.cr_alone;
    }
  }
  return ends;
}

// The lines of one open file as read a line gives them, each with the editor line it begins on.
// A file that is not read whole (a device, a pipe, a very large file) counts its lines as the
// pass reads them.
class LineWalk {
 public:
  LineWalk(FileTable& files, int number)
      : files_(files), number_(number), whole_(files.read_whole(number)) {
    // Without the whole bytes there is nothing to count LFs in; lines_ then stays empty and
    // next_line falls back to counting reads.
    if (whole_) lines_.emplace(*whole_);
  }

  const std::optional<std::string_view>& whole() const { return whole_; }

  // The editor line that the next read begins on.
  std::size_t next_line() {
    const std::optional<std::size_t> offset = files_.read_offset(number_);
    // In the fallback the number is one more than the reads done: after 4 reads the next line is
    // 5.
    return offset && lines_ ? lines_->at(*offset) : reads_ + 1;
  }

  // The pass's line that holds the byte at `offset` is told apart: where it begins and ends in
  // the editor, how long it is and whether it is a comment.
  void watch(std::size_t offset) { watched_ = offset; }
  // first and last are editor lines, both included; length is the size in bytes of the line as the
  // pass got it.
  struct Span {
    std::size_t first = 0;
    std::size_t last = 0;
    std::size_t length = 0;
    bool comment = false;
  };
  // Empty until the read that covers the watched byte has been done, and empty for good if the
  // reading fails before that.
  const std::optional<Span>& watched_line() const { return span_; }

  std::string_view read() {
    // The offset has to be taken before the read moves it: start and end together enclose the
    // bytes this read used up, line end included.
    const std::optional<std::size_t> start = files_.read_offset(number_);
    const std::string_view line = files_.read_line(number_);
    ++reads_;
    const std::optional<std::size_t> end = files_.read_offset(number_);
    if (watched_ && start && end && *start <= *watched_ && *watched_ < *end && lines_) {
      span_ = Span{lines_->at(*start), lines_->at(*end - 1), line.size(), is_comment(line)};
    }
    return line;
  }

  bool at_end() { return files_.at_end(number_); }

 private:
  FileTable& files_;
  int number_;
  std::optional<std::string_view> whole_;
  std::optional<EditorLines> lines_;
  std::size_t reads_ = 0;
  std::optional<std::size_t> watched_;
  std::optional<Span> span_;
};

// One entry of three lines as read. kind_line keeps the text of the first line beside its decoded
// kind, for quoting it and for telling repeated entries.
struct MapEntry {
  EntryKind kind;
  std::string kind_line;
  std::string keyword;
  std::string target;
  std::size_t line;  // of its kind; the keyword and the target keyword follow
  // Stored, not worked out as line + 1, because a line read across an LF alone covers more than
  // one editor line.
  std::size_t keyword_line;
};

std::string entry_name(const MapEntry& entry, std::string_view map_file) {
  return words::entry_name(entry.kind, entry.keyword, map_file, entry.line);
}

// ASCII letters and digits only; a hyphen, an underscore or a byte from 0x80 up ends a word.
bool is_word_byte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// What a host refusal of an open for reading means, for the failures it comes as.
std::string refusal_text(FailureCode code, std::string_view drive_folder) {
  const std::string drive = drive_folder.empty()
                                ? std::string("the root of the file system")
                                : quoted(drive_folder) + ", the folder VESKAR_DRIVE_C names";
  switch (code) {
    case FailureCode::file_not_found:
      return "there is no such file; a path from \\ starts at drive C:, which is " + drive +
             ", any other path at the current directory";
    case FailureCode::path_not_found:
      return "a directory on its path does not exist; drive C: is " + drive;
    case FailureCode::permission_denied:
      return "another program holds the file locked; close it there";
    case FailureCode::path_file_access_error:
      return "the host refuses to open it for reading (its permissions, or it is a directory)";
    default:
      return "the host refuses to open it";
  }
}

// Good for one run: the result is moved out at the end, while the entries and the map's failure
// code stay behind in the object.
class Check {
 public:
  Check(FileTable& files, platform::HostFiles& host)
      : files_(files), host_(host), working_directory_(host.current_directory()) {}

  // The steps depend on their order: check_entries and check_source need the entries that read_map
  // stores, and check_source also needs the code with which the map failed.
  CheckResult run(std::optional<std::string_view> source) {
    result_.map_file = std::string(kMapName);
    read_map();
    check_entries();
    result_.entries = entries_.size();
    // Findings come in the order of the checks, not of the lines; for instance read_map adds its
    // line end findings after a failed read further down.
    sort_by_line();
    // Source findings begin at this index. Only that tail is sorted below, so the map's findings
    // stay in front although both files count lines from 1.
    const std::size_t map_findings = result_.findings.size();
    if (source) check_source(*source);
    std::stable_sort(result_.findings.begin() + static_cast<std::ptrdiff_t>(map_findings),
                     result_.findings.end(),
                     [](const Finding& a, const Finding& b) { return a.line < b.line; });
    files_.close_all();
    return std::move(result_);
  }

 private:
  // A failure code other than none goes with the findings that say the conversion stops; the
  // others leave the default. The last argument is filled only for a source name that was refused.
  void add(FindingKind kind, const std::string& file, std::size_t line, std::string message,
           FailureCode failure = FailureCode::none,
           std::optional<std::string> name_it_could_take = std::nullopt) {
    result_.findings.push_back(
        {kind, file, line, std::move(message), failure, std::move(name_it_could_take)});
  }

  void sort_by_line() {
    std::stable_sort(result_.findings.begin(), result_.findings.end(),
                     [](const Finding& a, const Finding& b) { return a.line < b.line; });
  }

  // A host path as the user's editor opens it from the working directory: relative to it when
  // it lies below, else whole; a path from a Windows drive or share without the "/" in front.
  std::string shown_path(std::string_view host_path) const {
    if (working_directory_) {
      const std::string& here = *working_directory_;
      // The closing "/" keeps "/work2/a" from passing as a path below "/work". The root already
      // ends with it and must not get a second one.
      const std::string prefix = here == "/" ? here : here + "/";
      // The size test keeps a path equal to the prefix from being shown as an empty name. Example:
      // from "/work", "/work/maps/a.dat" is shown as "maps/a.dat".
      if (host_path.starts_with(prefix) && host_path.size() > prefix.size()) {
        return std::string(host_path.substr(prefix.size()));
      }
    }
    return host_path_shown(host_path);
  }

  // Line ends and an early end-of-file mark, found in the bytes; the line of the pass that an LF
  // alone runs on into is watched on the walk, and told about by line_end_findings afterwards.
  LineEnds scan(LineWalk& walk) {
    if (!walk.whole()) return {};
    const LineEnds ends = scan_line_ends(*walk.whole());
    // Has to be set before the first read, since read compares the watched offset with the bytes
    // it is just using up.
    if (ends.first_lf_alone) walk.watch(*ends.first_lf_alone);
    return ends;
  }

  // Called after the reading, also after one that failed, because the span of the watched line is
  // filled in by read. When there is no span, the general wording about reading on is used.
  void line_end_findings(const LineEnds& ends, LineWalk& walk, const std::string& file) {
    if (!walk.whole()) return;
    EditorLines lines(*walk.whole());
    // The pattern swaps any run of CRs at a line's end, an empty one too, for a single CR, so
    // lines that already end with CR LF come out unchanged.
    const std::string fix =
        "give the file CR LF line ends, for example with: sed -i 's/\\r*$/\\r/' " + for_shell(file);
    if (ends.first_lf_alone) {
      std::string effect = "the pass reads on into the next line";
      if (const auto& span = walk.watched_line()) {
        effect = "the pass reads " + lines_text(span->first, span->last) + " as one line of " +
                 counted(span->length, "byte", "bytes");
        if (span->comment) effect += ", a comment, so nothing of it is shown or converted";
      }
      // The count includes the line reported, hence one less: with 3 such line ends the text says
      // "and so do 2 more".
      std::string more =
          ends.lf_alone > 1 ? " (and so do " + number(ends.lf_alone - 1) + " more)" : std::string();
      add(FindingKind::lf_alone, file, lines.at(*ends.first_lf_alone),
          "this line ends with LF alone, not CR LF" + more + ": " + effect + "; " + fix);
    }
    if (ends.first_cr_alone) {
      std::string more =
          ends.cr_alone > 1 ? " (and so do " + number(ends.cr_alone - 1) + " more)" : std::string();
      add(FindingKind::cr_alone, file, lines.at(*ends.first_cr_alone),
          "this line ends with CR alone, not CR LF" + more +
              ": the pass ends the line there, but an editor may show it and the next as one; " +
              fix);
    }
    if (ends.mark) {
      // Bytes after the mark itself: in a file of 100 bytes with the mark at offset 89 there are
      // 10. It is at least 1, as scan_line_ends records no mark at the very end.
      const std::size_t behind = walk.whole()->size() - *ends.mark - 1;
      const std::size_t first = lines.at(*ends.mark);
      // Taken at the last byte and not at the size, so that an LF closing the file does not add a
      // line that holds nothing.
      const std::size_t last = lines.at(walk.whole()->size() - 1);
      add(FindingKind::early_mark, file, first,
          "an end-of-file mark (byte 0x1A) stands here with " + counted(behind, "byte", "bytes") +
              " behind it: the pass stops reading at it, so nothing of " + lines_text(first, last) +
              " behind it is read; remove the mark");
    }
  }

  // --- the map -------------------------------------------------------------------------------

  void read_map() {
    try {
      files_.open_for_reading(kMapName, kMapFile);
    } catch (const Failure& failure) {
      // Kept for check_source, which forecasts this failure at the first source line shown; the
      // map's own finding is added here.
      map_failure_ = failure.code();
      const std::string where =
          working_directory_ ? " (" + quoted(*working_directory_) + ")" : std::string();
      const std::string why = failure.code() == FailureCode::file_not_found
                                  ? "there is no veskar.dat in the current directory" + where +
                                        "; start veskar where the map is, or copy it here"
                                  : refusal_text(failure.code(), host_.drive_folder());
      add(FindingKind::map_not_opened, result_.map_file, 1,
          "the conversion stops with " + failure_name(failure.code()) +
              " at the first line it shows: " + why,
          failure.code());
      // No entry has been stored, so check_entries finds nothing to do and the source, if named,
      // is still walked.
      return;
    }
    // The host path is known only once the file is open; until here the result carries the bare
    // map name.
    result_.map_file = shown_path(files_.host_path(kMapFile));
    const std::string& file = result_.map_file;
    LineWalk walk(files_, kMapFile);
    const LineEnds ends = scan(walk);
    std::array<std::string, 3> fields;
    std::array<std::size_t, 3> field_lines{};
    // Declared outside the try so that the handler still knows which of the three reads failed; it
    // equals the number of lines the unfinished entry has.
    std::size_t got = 0;
    try {
      // The end is tested after an entry, not before it: an empty map therefore fails in its first
      // read, and a map with one line too many fails in its second read of a new entry.
      do {
        for (got = 0; got < fields.size(); ++got) {
          // Noted before the read, so that a read that throws has its line recorded already.
          field_lines[got] = walk.next_line();
          fields[got].assign(walk.read());
        }
        // Reached only when all three reads succeeded, so an unfinished entry is never stored.
        entries_.push_back({entry_kind(fields[0]), fields[0], fields[1], fields[2], field_lines[0],
                            field_lines[1]});
      } while (!walk.at_end());
    } catch (const Failure& failure) {
      map_failure_ = failure.code();
      map_read_finding(failure.code(), got, fields, field_lines,
                       ends.first_lf_alone
                           ? std::optional(EditorLines(*walk.whole()).at(*ends.first_lf_alone))
                           : std::nullopt);
    }
    line_end_findings(ends, walk, file);
    files_.close(kMapFile);
  }

  // The read that fails ends every reading of the map: the pass stops at the first line it
  // shows, after the entries before the failing read have been applied to it.
  void map_read_finding(FailureCode code, std::size_t got, const std::array<std::string, 3>& fields,
                        const std::array<std::size_t, 3>& field_lines,
                        std::optional<std::size_t> lf_alone_line) {
    // Tells apart, in this order, a failure other than the end of the file, an empty map, a map
    // whose lines ran together at an LF alone, and an entry cut short. The order matters: a lone
    // LF explains a short entry better than a missing line would.
    const std::string& file = result_.map_file;
    const std::string stops =
        "the conversion stops with " + failure_name(code) + " at the first line it shows";
    const std::size_t line = field_lines[got];
    if (code != FailureCode::input_past_end_of_file) {
      std::string why = code == FailureCode::illegal_function_call
                            ? "; a line may hold at most " + number(kLongestLineRead) +
                                  " bytes, and this one holds more; shorten it"
                            : std::string();
      add(FindingKind::map_read_fails, file, line,
          stops + ", while it reads this line of the map" + why, code);
      return;
    }
    if (got == 0 && entries_.empty()) {
      add(FindingKind::map_read_fails, file, line,
          "the map is empty: " + stops +
              "; put its entries in it, three lines each: the kind, the source keyword, the "
              "target keyword",
          code);
      return;
    }
    if (lf_alone_line) {
      // Counts lines as the pass saw them: 2 full entries and 1 line of the next make 7.
      add(FindingKind::map_read_fails, file, line,
          "the pass reads past the end of the map here, having found " +
              counted(entries_.size() * 3 + got, "line", "lines") +
              " in it, as a line end of LF alone ends no line (line " + number(*lf_alone_line) +
              "), so " + stops + "; give the map CR LF line ends",
          code);
      return;
    }
    // Only the first `got` fields belong to this entry; the ones behind them may still hold text
    // of the entry before.
    const bool blank =
        std::all_of(fields.begin(), fields.begin() + static_cast<std::ptrdiff_t>(got),
                    [](const std::string& field) { return field.empty(); });
    const std::string partial = lines_text(field_lines[0], field_lines[got - 1]);
    add(FindingKind::map_read_fails, file, line,
        "the pass reads past the end of the map here: the entry that begins at line " +
            number(field_lines[0]) + " has only " + number(got) + " of its 3 lines" +
            (blank ? std::string(got == 1 ? ", an empty one" : ", all empty") : std::string()) +
            ", so " + stops + ", after the entries before it have been applied; remove " + partial +
            ", or complete the entry (kind, source keyword, target keyword)",
        code);
  }

  void check_entries() {
    const std::string& file = result_.map_file;
    // The entries that can match a line, for the keyword that begins another.
    std::vector<const MapEntry*> matching;
    std::map<std::tuple<std::string, std::string, std::string>, std::size_t> seen;
    for (const MapEntry& entry : entries_) {
      if (entry.kind == EntryKind::other) {
        add(FindingKind::kind_not_0_or_1, file, entry.line,
            "the kind " + quoted(entry.kind_line) + " is neither \"0\" nor \"1\": the entry (" +
                lines_text(entry.line, entry.line + 2) +
                ") is read and does nothing; write 0 or 1 alone on the line");
        // Such an entry takes no line, so the checks on its keyword and on repeats do not apply to
        // it.
        continue;
      }
      // The keyword taken as a line: a keyword that does not match itself holds a capital letter,
      // and no line, its capitals lowered, can match it.
      if (!keyword_matches(entry.keyword, entry.keyword)) {
        std::string lowered = entry.keyword;
        for (char& c : lowered) c = platform::ascii_lower(c);
        add(FindingKind::capital_letter, file, entry.keyword_line,
            "the source keyword " + quoted(entry.keyword) +
                " holds a capital letter: it never matches, since a line's capitals are lowered "
                "before the comparison; write it in small letters, " +
                quoted(lowered));
        continue;
      }
      // An empty keyword stays out of `matching`: it would begin every other keyword, and
      // keywords_that_begin_others looks at the last byte of each one.
      if (entry.keyword.empty()) {
        add(FindingKind::empty_keyword, file, entry.keyword_line,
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
        add(FindingKind::entry_twice, file, entry.line,
            "this entry (" + lines_text(entry.line, entry.line + 2) + ") stands at line " +
                number(first->second) +
                " too: each line it takes is written twice; remove one of them");
      }
    }
    keywords_that_begin_others(matching);
  }

  // In keyword order the keywords that one keyword begins come straight behind it.
  void keywords_that_begin_others(std::vector<const MapEntry*> matching) {
    // The inner loop below relies on this order, as it stops at the first keyword that does not
    // begin with the one looked at. Stable, so entries with equal keywords stay in map order.
    std::stable_sort(matching.begin(), matching.end(),
                     [](const MapEntry* a, const MapEntry* b) { return a->keyword < b->keyword; });
    for (std::size_t i = 0; i < matching.size(); ++i) {
      const MapEntry& entry = *matching[i];
      // A blank at the end already limits the keyword to the whole word.
      if (entry.keyword.back() == ' ') continue;
      const MapEntry* other = nullptr;
      std::size_t others = 0;
      // Example: for "ip" in "ip", "ip route", "ip routing", "log" the loop passes two keywords
      // and stops at "log"; the finding names "ip route" and adds "(and 1 more)".
      for (std::size_t j = i + 1;
           j < matching.size() && keyword_matches(matching[j]->keyword, entry.keyword); ++j) {
        // An equal keyword does not count as another, but the longer ones may still follow it, so
        // the loop goes on.
        if (matching[j]->keyword == entry.keyword) continue;
        if (!other) other = matching[j];
        ++others;
      }
      if (!other) continue;
      add(FindingKind::keyword_begins_another, result_.map_file, entry.keyword_line,
          "the source keyword " + quoted(entry.keyword) + " begins the keyword " +
              quoted(other->keyword) + " of the entry at line " + number(other->line) +
              (others > 1 ? " (and " + number(others - 1) + " more)" : std::string()) +
              " with no blank to end it: it takes every line that entry takes too; if it is "
              "meant for the word alone, end it with a blank, " +
              quoted(entry.keyword + " ") + ", and its target keyword too");
    }
  }

  // --- the source ----------------------------------------------------------------------------

  void stop(FailureCode code, std::size_t line) {
    Forecast& forecast = result_.forecast;
    // The first failure wins, since the pass gets no further than that; later calls change
    // nothing, though the check goes on looking for more findings.
    if (forecast.failure != FailureCode::none) return;
    forecast.failure = code;
    forecast.failure_line = line;
    // Frozen here because `shown` keeps rising afterwards. A failure on a shown line includes that
    // line, as check_source counts it before trying the entries.
    forecast.shown_before_failure = forecast.shown;
  }

  void source_refused(std::string_view typed, FailureCode code) {
    // Resolves the typed name once more to find which part was at fault: the current directory,
    // the name, the drive or the file itself. Only in the last case is the host path shown;
    // otherwise the finding keeps the name as typed.
    textfile::HostPaths paths(host_);
    std::string file(typed);
    std::string why = "the host cannot tell the current directory";
    std::optional<std::string> other;
    if (const std::optional<std::string_view> directory = paths.directory_for(typed)) {
      const textfile::NamedPath& named = paths.named(typed, *directory);
      if (named.name.failure != FailureCode::none) {
        other = name_it_could_take(typed, *directory, host_.drive_folder());
        why = name_breach_text(typed, named.name.breach, host_.drive_folder(), other);
      } else if (!named.name.on_current_drive) {
        why = "drive " + std::string(typed.substr(0, 2)) +
              " does not exist, the only drive is C:; name the file on C:";
      } else {
        file = shown_path(named.host_path);
        why = refusal_text(code, host_.drive_folder());
      }
    }
    result_.source_file = file;
    add(FindingKind::source_not_opened, file, 1,
        "the conversion stops with " + failure_name(code) + " before it reads a line: " + why, code,
        std::move(other));
    stop(code, 0);
  }

  void check_source(std::string_view typed) {
    result_.source_file = std::string(typed);
    if (textfile::find_device(typed).device != textfile::Device::none) {
      add(FindingKind::source_is_device, result_.source_file.value(), 1,
          "this names a device, not a file, and the check reads files only; name the file");
      // No failure is set here, so summary_line writes "(not read)" and leaves out the forecast.
      return;
    }
    try {
      files_.open_for_reading(typed, kSourceFile);
    } catch (const Failure& failure) {
      source_refused(typed, failure.code());
      return;
    }
    result_.forecast.source_read = true;
    const std::string file = shown_path(files_.host_path(kSourceFile));
    result_.source_file = file;
    LineWalk walk(files_, kSourceFile);
    const LineEnds ends = scan(walk);
    std::string line;
    std::size_t line_number = 0;
    try {
      do {
        // Taken before the read for the handler below, which needs the line on which a failing
        // read began.
        line_number = walk.next_line();
        line.assign(walk.read());
        // In a do-while, continue goes to the condition, so a comment as the last line still ends
        // the loop. Comments are not counted as shown.
        if (is_comment(line)) continue;
        ++result_.forecast.shown;
        // Tried before the map's failure is recorded: the entries read ahead of the bad one are
        // applied first, so if one of them fails on this line, its failure is the one forecast.
        const bool carried = apply_entries(line, line_number, file);
        // Every reading of the map fails, the first one at the first line shown.
        if (map_failure_ != FailureCode::none) stop(map_failure_, line_number);
        // Each shown line goes into one of the two counts, which together make up `shown`. The
        // walk continues past a forecast stop, so the counts cover lines the conversion will not
        // reach.
        ++(carried ? result_.forecast.carried : result_.forecast.unmatched);
      } while (!walk.at_end());
    } catch (const Failure& failure) {
      source_read_finding(failure.code(), line_number, file);
    }
    line_end_findings(ends, walk, file);
    files_.close(kSourceFile);
  }

  void source_read_finding(FailureCode code, std::size_t line, const std::string& file) {
    std::string what = "the conversion stops with " + failure_name(code);
    if (code == FailureCode::input_past_end_of_file && result_.forecast.shown == 0 && line == 1) {
      what = "the source is empty: " + what +
             " at its first read, before it shows a line; name the configuration itself";
    } else if (code == FailureCode::illegal_function_call) {
      what += " here, before it shows the line: a line may hold at most " +
              number(kLongestLineRead) + " bytes, and this one holds more; break it into lines";
    } else {
      what += " while it reads this line";
    }
    add(FindingKind::source_read_fails, file, line, what, code);
    // If an entry or the map has failed on an earlier line, that forecast stands and only the
    // finding is added.
    stop(code, line);
  }

  // Each entry of the map tried on a shown line as the pass tries it; true when one takes it.
  bool apply_entries(std::string_view line, std::size_t line_number, const std::string& file) {
    bool carried = false;
    // Does not end at the first match: every entry that matches takes the line, as the pass writes
    // one output line for each.
    for (const MapEntry& entry : entries_) {
      if (entry.kind == EntryKind::other || !keyword_matches(line, entry.keyword)) continue;
      // Set before the conversion is tried, so a line whose entry fails still counts as carried.
      carried = true;
      // The line behind the keyword, its capitals as they were: "mtu 1500" with the keyword "mtu "
      // leaves "1500".
      const std::string_view rest = line.substr(entry.keyword.size());
      try {
        std::string_view tail = rest;
        // Lives in the same block as tail, which may point into it until join_output is done.
        char buffer[numtext::kLongestNumberText];
        if (entry.kind == EntryKind::numeric) tail = number_text(rest, buffer);
        // Joined only to learn whether it fails; nothing reads output_, a member so that its
        // memory can be used again for the next line.
        join_output(output_, entry.target, tail);
      } catch (const Failure& failure) {
        // The loop goes on after this, so the other entries that take the line are tried as well.
        entry_failure_finding(entry, failure.code(), rest, line_number, file);
      }
      // Both sides of the cut must be word bytes: the keyword "ip" on "ipsec on" is reported, on
      // "ip route" it is not. The test for an empty keyword has to come before back().
      if (!entry.keyword.empty() && is_word_byte(entry.keyword.back()) && !rest.empty() &&
          is_word_byte(rest.front())) {
        const std::string_view word = line.substr(0, line.find_first_of(" \t="));
        add(FindingKind::keyword_inside_word, file, line_number,
            entry_name(entry, result_.map_file) +
                " takes this line too, its keyword ending "
                "inside the word " +
                quoted(word) +
                ": the line is converted as if it were that keyword's; if the entry is meant "
                "for the word alone, end its keyword with a blank, " +
                quoted(entry.keyword + " ") + ", and its target keyword too");
      }
    }
    return carried;
  }

  void entry_failure_finding(const MapEntry& entry, FailureCode code, std::string_view rest,
                             std::size_t line, const std::string& file) {
    add(FindingKind::entry_fails, file, line,
        "the conversion stops here with " + failure_name(code) + ": " +
            entry_failure_text(code, entry_name(entry, result_.map_file), rest),
        code);
    // Each failing entry gets its finding, but only the first one sets the forecast.
    stop(code, line);
  }

  FileTable& files_;
  platform::HostFiles& host_;
  std::optional<std::string> working_directory_;
  CheckResult result_;
  std::vector<MapEntry> entries_;
  // Stays none when the map was read to its end.
  FailureCode map_failure_ = FailureCode::none;
  std::string output_;
};

}  // namespace

// Without a source path only the map is checked, and the summary then says nothing of how the
// conversion ends.
CheckResult check_configuration(FileTable& files, platform::HostFiles& host,
                                std::optional<std::string_view> source_path) {
  return Check(files, host).run(source_path);
}

// The form "file:line: message", as compilers print it, which many editors can jump from.
std::string finding_line(const Finding& finding) {
  return printed(finding.file) + ":" + number(finding.line) + ": " + finding.message + "\n";
}

std::string summary_line(const CheckResult& result) {
  const std::size_t count = result.findings.size();
  std::string text = "veskar: " + (count == 0 ? std::string("no findings")
                                              : counted(count, "finding", "findings"));
  text +=
      " in " + printed(result.map_file) + " (" + counted(result.entries, "entry", "entries") + ")";
  if (result.source_file) {
    const Forecast& forecast = result.forecast;
    const std::string source = printed(*result.source_file);
    text += " and " + source;
    if (!forecast.source_read) {
      text += " (not read)";
      // A source that was not read and has no failure is a device name: there is nothing to
      // forecast. A refused open has its failure and goes on to the text below.
      if (forecast.failure == FailureCode::none) return text + "\n";
    } else {
      text += " (" + counted(forecast.shown, "line", "lines") +
              " shown: " + number(forecast.carried) + " carried, " + number(forecast.unmatched) +
              " that no entry takes, which --unmatched lists)";
    }
    text += "; the conversion will ";
    if (forecast.failure == FailureCode::none) {
      text += "end normally";
    } else {
      text += "stop with " + failure_name(forecast.failure);
      text += forecast.failure_line == 0
                  ? std::string(" before it shows a line")
                  : " at " + source + ":" + number(forecast.failure_line) + ", after " +
                        counted(forecast.shown_before_failure, "line", "lines") + " shown";
    }
  }
  return text + "\n";
}

// Findings in the order run left them, the map's before the source's, then the summary, which is
// printed even when there are no findings.
std::string check_report(const CheckResult& result) {
  std::string text;
  for (const Finding& finding : result.findings) text += finding_line(finding);
  return text + summary_line(result);
}

}  // namespace veskar::converter
