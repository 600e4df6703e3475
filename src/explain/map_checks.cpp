#include "explain/map_checks.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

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

// The map's lines as the entries hold them: a place among the bytes of a map read whole, or, for a
// line the reader collected apart (one whose NULs it dropped, say, or any line of a map not read
// whole), a copy. A large map of short entries holds many, so an entry is small.
class MapTexts {
 public:
  // In at: the text is a copy in copied_.
  static constexpr std::uint32_t kCopied = 0x80000000u;

  struct Text {
    std::uint32_t at = 0;
    std::uint16_t size = 0;
  };

  void start(std::optional<std::string_view> bytes) {
    if (bytes) bytes_ = *bytes;
  }

  Text place(std::string_view line) {
    // Compared as numbers: the line's view may point into another buffer altogether.
    const auto begin = reinterpret_cast<std::uintptr_t>(bytes_.data());
    const auto at = reinterpret_cast<std::uintptr_t>(line.data());
    const auto size = static_cast<std::uint16_t>(line.size());
    if (!bytes_.empty() && at >= begin && at - begin <= bytes_.size() &&
        line.size() <= bytes_.size() - (at - begin)) {
      return {static_cast<std::uint32_t>(at - begin), size};
    }
    const auto copied_at = static_cast<std::uint32_t>(copied_.size()) | kCopied;
    copied_.append(line);
    return {copied_at, size};
  }

  std::string_view operator[](Text text) const {
    if (text.at & kCopied) return std::string_view(copied_).substr(text.at & ~kCopied, text.size);
    return bytes_.substr(text.at, text.size);
  }

 private:
  std::string_view bytes_;
  std::string copied_;
};

// Sixteen bytes. A text's size is below 0x8000 (a line is shorter than the text limit), so the
// top bit of each size tells the kind; the keyword's line is its kind's and a few more, where the
// kind's line holds no LF alone, and both fit one word below 2^26 lines, a map of 64 MiB.
class MapEntry {
 public:
  // Lines that do not fit the word: held apart, in the map's order, by the entry's number.
  struct FarLines {
    std::uint32_t entry;
    std::size_t line;
    std::size_t keyword_line;
  };

  MapEntry(EntryKind kind, MapTexts::Text keyword, MapTexts::Text target, std::size_t line,
           std::size_t keyword_line, std::vector<FarLines>& far, std::size_t number)
      : keyword_at_(keyword.at),
        target_at_(target.at),
        keyword_size_(
            static_cast<std::uint16_t>(keyword.size | (kind == EntryKind::other ? kMark : 0))),
        target_size_(
            static_cast<std::uint16_t>(target.size | (kind == EntryKind::numeric ? kMark : 0))) {
    const std::size_t more = keyword_line - line;
    if (line < kLineLimit && more < kMoreLimit) {
      lines_ = static_cast<std::uint32_t>(line | more << kLineBits);
    } else {
      far.push_back({static_cast<std::uint32_t>(number), line, keyword_line});
    }
  }

  EntryKind kind() const {
    if (keyword_size_ & kMark) return EntryKind::other;
    return target_size_ & kMark ? EntryKind::numeric : EntryKind::text;
  }
  // For an entry of another kind, its kind line.
  MapTexts::Text keyword() const {
    return {keyword_at_, static_cast<std::uint16_t>(keyword_size_ & ~kMark)};
  }
  MapTexts::Text target() const {
    return {target_at_, static_cast<std::uint16_t>(target_size_ & ~kMark)};
  }
  // Of its kind, as an editor counts them, and of its keyword; nullopt where they are held apart.
  std::optional<std::pair<std::size_t, std::size_t>> lines() const {
    if (lines_ == kFar) return std::nullopt;
    const std::size_t line = lines_ & (kLineLimit - 1);
    return std::pair(line, line + (lines_ >> kLineBits));
  }

 private:
  static constexpr std::uint16_t kMark = 0x8000;
  static constexpr unsigned kLineBits = 26;
  static constexpr std::size_t kLineLimit = std::size_t{1} << kLineBits;
  static constexpr std::size_t kMoreLimit = (std::size_t{1} << (32 - kLineBits)) - 1;
  static constexpr std::uint32_t kFar = 0xFFFFFFFFu;

  std::uint32_t keyword_at_;
  std::uint32_t target_at_;
  std::uint16_t keyword_size_;
  std::uint16_t target_size_;
  std::uint32_t lines_ = kFar;
};
static_assert(sizeof(MapEntry) == 16);

class MapCheck {
 public:
  MapCheck(textfile::FileTable& files, const platform::HostFiles& host, const PathPrinter& paths,
           CheckReads* reads)
      : files_(files), context_{host, paths}, reads_(reads) {}

  MapChecked run() {
    checked_.file = std::string(kMapName);
    if (open()) {
      read();
      if (!checked_.unread) check_entries();
      files_.close(kMapFile);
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
      checked_.host_path = std::string(files_.host_path(kMapFile));
      checked_.file = context_.paths.named(checked_.host_path);
      return true;
    } catch (const Failure& failure) {
      if (left_unread()) return false;
      add(FindingKind::map_not_opened, 0,
          stops(failure.code()) + ": " + file_cause(files_.failure(), context_), failure.code());
      return false;
    }
  }

  // The entries, three lines each, read as the pass reads them; a read that fails ends every
  // reading of the map: the pass stops at the first line it shows, after the entries before the
  // failing read have been applied to it. The map stays open, its bytes the entries' texts,
  // until its entries have been checked.
  void read() {
    std::optional<LineWalk> walk;
    std::array<MapTexts::Text, 3> fields{};
    std::array<std::size_t, 3> field_lines{1, 1, 1};
    std::size_t got = 0;
    std::optional<std::size_t> entry_start;
    try {
      walk.emplace(files_, kMapFile);
      texts_.start(walk->whole());
      // As many entries as its line ends allow at most, so that the room is not taken twice over
      // while it grows.
      if (const std::optional<std::string_view>& bytes = walk->whole()) {
        const auto ends =
            static_cast<std::size_t>(std::max(std::count(bytes->begin(), bytes->end(), '\r'),
                                              std::count(bytes->begin(), bytes->end(), '\n')));
        entries_.reserve(ends / 3 + 1);
      }
      do {
        entry_start = files_.read_offset(kMapFile);
        EntryKind kind = EntryKind::other;
        for (got = 0; got < fields.size(); ++got) {
          field_lines[got] = walk->next_line();
          const std::string_view line = walk->read();
          if (got == 0) kind = converter::entry_kind(line);
          // Of an entry of another kind only the kind line is said.
          if (got == 0 || kind != EntryKind::other) fields[got] = texts_.place(line);
        }
        entries_.emplace_back(kind, kind == EntryKind::other ? fields[0] : fields[1], fields[2],
                              field_lines[0], field_lines[1], far_lines_, entries_.size());
      } while (!walk->at_end());
    } catch (const Failure& failure) {
      if (left_unread()) return;
      give_up_if_out_of_memory(files_.failure());
      checked_.failure = failure.code();
      checked_.bytes_applied = entry_start;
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
    if (walk) line_end_findings(*walk, checked_.file, checked_.findings);
    if (walk) checked_.lf_line_ends = reads_lf_line_ends(files_, kMapFile, *walk);
  }

  // A failure that is the check's own limit, not the map's: said as such.
  bool left_unread() {
    std::optional<UnreadFile> unread = reads_ ? reads_->take_unread() : std::nullopt;
    if (!unread) return false;
    add(unread_kind(unread->why), 0, unread_cause(*unread));
    checked_.unread = true;
    return true;
  }

  std::string_view keyword(std::uint32_t entry) const { return texts_[entries_[entry].keyword()]; }

  std::pair<std::size_t, std::size_t> lines(std::uint32_t entry) const {
    if (const auto packed = entries_[entry].lines()) return *packed;
    const auto far = std::lower_bound(
        far_lines_.begin(), far_lines_.end(), entry,
        [](const MapEntry::FarLines& lines, std::uint32_t number) { return lines.entry < number; });
    return {far->line, far->keyword_line};
  }
  std::size_t line(std::uint32_t entry) const { return lines(entry).first; }
  std::size_t keyword_line(std::uint32_t entry) const { return lines(entry).second; }

  // The entries that can match a line, in the order of their keywords, those with one keyword
  // in the order of their kinds and target keywords, then of the map: each entry that stands
  // twice follows the first of its kind straight away, and the keywords that one keyword begins
  // come straight behind it. One sort, rather than comparing each entry with each.
  using Fields = std::tuple<std::string_view, EntryKind, std::string_view, std::uint32_t>;
  Fields fields(std::uint32_t i) const {
    return {keyword(i), entries_[i].kind(), texts_[entries_[i].target()], i};
  }

  std::vector<std::uint32_t> in_keyword_order() const {
    std::vector<std::uint32_t> order;
    for (std::uint32_t i = 0; i < entries_.size(); ++i) {
      if (entries_[i].kind() != EntryKind::other && keyword_matches(keyword(i), keyword(i))) {
        order.push_back(i);
      }
    }
    std::sort(order.begin(), order.end(),
              [this](std::uint32_t a, std::uint32_t b) { return fields(a) < fields(b); });
    return order;
  }

  // The entries that stand twice, each with the first before it of the same kind, source keyword
  // and target keyword, in the map's order: few, as a rule, so nothing is held for the others.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> entries_twice(
      const std::vector<std::uint32_t>& order) const {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> twice;
    std::size_t first = 0;
    for (std::size_t k = 1; k < order.size(); ++k) {
      const auto [key, kind, target, i] = fields(order[k]);
      const auto [key_first, kind_first, target_first, at_first] = fields(order[first]);
      if (kind == kind_first && key == key_first && target == target_first) {
        twice.emplace_back(i, at_first);
      } else {
        first = k;
      }
    }
    std::sort(twice.begin(), twice.end());
    return twice;
  }

  void check_entries() {
    const std::vector<std::uint32_t> order = in_keyword_order();
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> twice = entries_twice(order);
    auto next_twice = twice.begin();
    for (std::uint32_t i = 0; i < entries_.size(); ++i) {
      const MapEntry& entry = entries_[i];
      const std::string_view key = keyword(i);
      if (entry.kind() == EntryKind::other) {
        add(FindingKind::kind_not_0_or_1, line(i),
            "the kind " + quoted(key) + " is neither \"0\" nor \"1\": the entry (" +
                lines_text(line(i), line(i) + 2) +
                ") is read and does nothing; write 0 or 1 alone on the line");
        continue;
      }
      // The keyword taken as a line: a keyword that does not match itself holds a capital letter,
      // and no line, its capitals lowered, can match it.
      if (!keyword_matches(key, key)) {
        std::string lowered(key);
        for (char& c : lowered) c = platform::ascii_lower(c);
        add(FindingKind::capital_letter, keyword_line(i),
            "the source keyword " + quoted(key) +
                " holds a capital letter: it never matches, since a line's capitals are lowered "
                "before the comparison; write it in small letters, " +
                quoted(lowered));
        continue;
      }
      if (!key.empty() && key.back() == ' ') {
        std::vector<bool>& sizes = checked_.blank_ended_sizes;
        if (sizes.size() <= key.size()) sizes.resize(key.size() + 1);
        sizes[key.size()] = true;
      }
      if (key.empty()) {
        add(FindingKind::empty_keyword, keyword_line(i),
            "the source keyword is empty: the entry takes every line that is shown and writes " +
                quoted(texts_[entry.target()]) + " followed by " +
                (entry.kind() == EntryKind::numeric ? "the line read as a number"
                                                    : "the whole line") +
                "; write its keyword, or remove the entry (" + lines_text(line(i), line(i) + 2) +
                ")");
      }
      if (next_twice != twice.end() && next_twice->first == i) {
        add(FindingKind::entry_twice, line(i),
            "this entry (" + lines_text(line(i), line(i) + 2) + ") stands at line " +
                number(line(next_twice->second)) +
                " too: each line it takes is written twice; remove one of them");
        ++next_twice;
      }
    }
    keywords_that_begin_others(order);
  }

  // Each run of entries with one keyword is looked at once. An empty keyword begins every other:
  // it has a finding of its own.
  void keywords_that_begin_others(const std::vector<std::uint32_t>& order) {
    std::vector<std::uint32_t> same;
    for (auto run = order.begin(); run != order.end();) {
      const std::string_view key = keyword(*run);
      const auto equal_end = std::find_if(
          run, order.end(), [&](std::uint32_t entry) { return keyword(entry) != key; });
      const auto begins = [&](std::uint32_t entry) { return keyword_matches(keyword(entry), key); };
      // Found by strides that double, then by halving the last: a keyword that begins few others,
      // as most begin none, costs few comparisons.
      auto begun_end = equal_end;
      for (std::ptrdiff_t stride = 1; begun_end != order.end(); stride *= 2) {
        const auto probe = begun_end + std::min(stride, order.end() - begun_end);
        if (!begins(*(probe - 1))) {
          begun_end = std::partition_point(begun_end, probe - 1, begins);
          break;
        }
        begun_end = probe;
      }
      const auto others = static_cast<std::size_t>(begun_end - equal_end);
      if (!key.empty() && key.back() != ' ' && others > 0) {
        // The first of the keywords it begins, by the entry that stands first in the map.
        const std::uint32_t other = *std::min_element(
            equal_end, std::find_if(equal_end, begun_end, [&](std::uint32_t entry) {
              return keyword(entry) != keyword(*equal_end);
            }));
        same.assign(run, equal_end);
        std::sort(same.begin(), same.end());
        for (const std::uint32_t entry : same) {
          add(FindingKind::keyword_begins_another, keyword_line(entry),
              "the source keyword " + quoted(key) + " begins the keyword " +
                  quoted(keyword(*equal_end)) + " of the entry at line " + number(line(other)) +
                  (others > 1 ? " (and " + number(others - 1) + " more)" : std::string()) +
                  " with no blank to end it: it takes every line that entry takes too; if it is "
                  "meant for the word alone, end it with a blank, " +
                  quoted(std::string(key) + " ") + ", and its target keyword too");
        }
      }
      run = equal_end;
    }
  }

  textfile::FileTable& files_;
  CauseContext context_;
  CheckReads* reads_;
  MapChecked checked_;
  MapTexts texts_;
  std::vector<MapEntry> entries_;
  std::vector<MapEntry::FarLines> far_lines_;
};

}  // namespace

MapChecked check_map(textfile::FileTable& files, const platform::HostFiles& host,
                     const PathPrinter& paths, CheckReads* reads) {
  return MapCheck(files, host, paths, reads).run();
}

}  // namespace veskar::explain
