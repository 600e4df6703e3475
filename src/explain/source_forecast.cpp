#include "explain/source_forecast.hpp"

#include <algorithm>
#include <utility>

#include "converter/map_cycle.hpp"
#include "converter/pass_rules.hpp"
#include "explain/causes.hpp"
#include "explain/line_walk.hpp"
#include "explain/phrases.hpp"
#include "textfile/device_table.hpp"
#include "textfile/file_failure.hpp"

namespace veskar::explain {
namespace {

using converter::AppliedEntry;
using converter::kMapFile;
using converter::kSourceFile;

bool is_word_byte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

class Forecaster {
 public:
  Forecaster(textfile::FileTable& files, const platform::HostFiles& host, const PathPrinter& paths,
             const MapChecked& map, CheckReads* reads, LineFollower* follower)
      : files_(files),
        context_{host, paths},
        map_(map),
        map_file_(escaped(map.file)),
        reads_(reads),
        follower_(follower) {}

  SourceForecast run(std::string_view typed) {
    result_.file = std::string(typed);
    if (open(typed)) {
      if (map_.unread) {
        result_.forecast.source_read = false;
        result_.forecast.map_unread = true;
        files_.close(kSourceFile);
      } else {
        walk();
      }
    }
    std::stable_sort(result_.findings.begin(), result_.findings.end(),
                     [](const Finding& a, const Finding& b) { return a.line < b.line; });
    return std::move(result_);
  }

  // The map cycle's output: what the pass would write is counted, not written.
  void write(const AppliedEntry& entry, std::string_view line, std::string_view made) {
    matched_ = true;
    if (follower_) follower_->entry_wrote(entry, line, made);
    taken(entry);
    inside_word(entry, line);
  }
  void fail(const AppliedEntry& entry, std::string_view line, const Failure& raised) {
    matched_ = true;
    taken(entry);
    const std::string rest(line.substr(std::min(entry.keyword.size(), line.size())));
    add(FindingKind::entry_fails, line_,
        "the conversion stops here with " + failure_name(raised.code()) + ": " +
            entry_cause(raised.code(), named(entry), rest),
        raised.code());
    if (follower_) follower_->entry_failed(entry, raised.code(), result_.findings.back().message);
    stop(raised.code(), line_);
    inside_word(entry, line);
  }

 private:
  void add(FindingKind kind, std::size_t line, std::string message,
           FailureCode failure = FailureCode::none,
           std::optional<std::string> name_it_could_take = std::nullopt) {
    result_.findings.push_back(
        {kind, result_.file, line, std::move(message), failure, std::move(name_it_could_take)});
  }

  // The keywords ending in a tab that took the line.
  void taken(const AppliedEntry& entry) {
    if (!entry.keyword.empty() && entry.keyword.back() == '\t') {
      taken_with_tab_.emplace_back(entry.keyword);
    }
  }

  void stop(FailureCode code, std::size_t line) {
    Forecast& forecast = result_.forecast;
    if (forecast.failure != FailureCode::none) return;
    forecast.failure = code;
    forecast.failure_line = line;
    forecast.shown_before_failure = forecast.shown;
  }

  std::string named(const AppliedEntry& entry) const {
    return entry_name(entry.kind, entry.keyword, map_file_, converter::map_line_of(entry.place()));
  }

  bool open(std::string_view typed) {
    if (textfile::find_device(typed).device != textfile::Device::none) {
      add(FindingKind::source_is_device, 0,
          "this names a device, not a file, and the check reads files only; name the file");
      return false;
    }
    try {
      files_.open_for_reading(typed, kSourceFile);
    } catch (const Failure& failure) {
      if (std::optional<UnreadFile> unread = take_unread()) {
        add(unread_kind(unread->why), 0, unread_cause(*unread));
        return false;
      }
      const textfile::FileFailure& record = files_.failure();
      result_.file = file_named(record, context_.paths);
      add(FindingKind::source_not_opened, 0,
          "the conversion stops with " + failure_name(failure.code()) +
              " before it reads a line: " + file_cause(record, context_),
          failure.code(), name_it_could_take(record, context_.host));
      stop(failure.code(), 0);
      return false;
    }
    result_.forecast.source_read = true;
    result_.file = context_.paths.named(files_.host_path(kSourceFile));
    return true;
  }

  // The lines as the pass reads them; every shown one given to the pass's map cycle. The map
  // does not change while the check runs, so once a reading of it is cached its entries stand for
  // every later reading; a map that cannot be cached (too large, or a reading that failed) is read
  // again for every line, as the pass reads it.
  void walk() {
    std::optional<LineWalk> walk;
    Forecast& forecast = result_.forecast;
    converter::MapCycle map;
    std::string line;
    // A map whose reading fails fails the same way at every line, after the same entries: with
    // the map cut to the bytes of those entries, the cycle keeps them as it keeps any map, rather
    // than read the whole map again for every line, and the failure follows them.
    const bool replaying =
        reads_ && map_.failure != FailureCode::none && map_.bytes_applied.has_value();
    if (replaying && *map_.bytes_applied > 0) reads_->cut(map_.host_path, *map_.bytes_applied);
    try {
      walk.emplace(files_, kSourceFile);
      do {
        line_ = walk->next_line();
        line.assign(walk->read());
        if (follower_) follower_->line_read(line_, line);
        if (converter::is_comment(line)) continue;
        ++forecast.shown;
        matched_ = false;
        try {
          if (replaying && *map_.bytes_applied == 0) {
            // The map's first read fails: no entry comes before the failure.
          } else {
            taken_with_tab_.clear();
            apply(map, line, *this);
            tabs_for_blanks(map, line);
          }
          if (replaying) {
            if (follower_) follower_->map_failed(map_.failure);
            stop(map_.failure, line_);
          }
        } catch (const Failure& failure) {
          close_map();
          if (std::optional<UnreadFile> unread = take_unread()) {
            // The check read as much as it reads, the map again and again.
            result_.findings.push_back({unread_kind(unread->why),
                                        map_.file,
                                        0,
                                        unread_cause(*unread),
                                        FailureCode::none,
                                        {}});
            forecast.stopped = true;
            break;
          }
          give_up_if_out_of_memory(files_.failure());
          // The map cannot be opened or read: every reading of it fails, the first one at the
          // first line shown. What fails is the map's finding.
          if (follower_) follower_->map_failed(failure.code());
          stop(failure.code(), line_);
        }
        ++(matched_ ? forecast.carried : forecast.unmatched);
      } while (!walk->at_end());
    } catch (const Failure& failure) {
      if (std::optional<UnreadFile> unread = take_unread()) {
        add(unread_kind(unread->why), 0, unread_cause(*unread));
        forecast.stopped = true;
      } else {
        give_up_if_out_of_memory(files_.failure());
        read_failure(failure.code());
      }
    }
    if (forecast.stopped) forecast.source_read = false;
    if (walk) line_end_findings(*walk, result_.file, result_.findings);
    if (walk) forecast.lf_line_ends = reads_lf_line_ends(files_, kSourceFile, *walk);
    files_.close(kSourceFile);
  }

  template <converter::EntryOutput Output>
  void apply(converter::MapCycle& map, std::string_view line, Output& out) {
    if (map.reading_cached()) {
      map.apply_cached(line, out);
    } else {
      map.apply(files_, line, out);
    }
  }

  // The entries that the line, with one tab made a blank, gives to the map cycle, whose keyword
  // ends at that blank.
  struct TabMadeBlank {
    std::size_t keyword_size;
    struct Hit {
      std::string keyword;
      converter::EntryKind kind;
      std::size_t place;
    };
    std::vector<Hit> hits;

    void write(const AppliedEntry& entry, std::string_view, std::string_view) { take(entry); }
    void fail(const AppliedEntry& entry, std::string_view, const Failure&) { take(entry); }
    void take(const AppliedEntry& entry) {
      if (entry.keyword.size() == keyword_size) {
        hits.push_back({std::string(entry.keyword), entry.kind, entry.place()});
      }
    }
  };

  // BinkleyTerm reads a tab between a keyword and its value as it reads a blank: an entry whose
  // keyword ends in a blank misses a line with a tab there, unless the map has the same keyword
  // ending in a tab too. Only a tab where some keyword ends in a blank is tried.
  void tabs_for_blanks(converter::MapCycle& map, std::string_view line) {
    for (std::size_t tab = line.find('\t'); tab != std::string_view::npos;
         tab = line.find('\t', tab + 1)) {
      if (!map_.has_blank_ended_size(tab + 1)) continue;
      with_blank_.assign(line);
      with_blank_[tab] = ' ';
      TabMadeBlank probe{tab + 1, {}};
      apply(map, with_blank_, probe);
      for (const TabMadeBlank::Hit& hit : probe.hits) {
        std::string with_tab = hit.keyword;
        with_tab.back() = '\t';
        if (std::find(taken_with_tab_.begin(), taken_with_tab_.end(), with_tab) !=
            taken_with_tab_.end()) {
          continue;
        }
        add(FindingKind::tab_after_keyword, line_,
            "a tab stands behind " + quoted(line.substr(0, tab)) + " here, where " +
                entry_name(hit.kind, hit.keyword, map_file_, converter::map_line_of(hit.place)) +
                " needs a blank, so that entry does not take the line, though BinkleyTerm reads "
                "the tab as a blank; add an entry of the same kind and target keyword with the "
                "source keyword " +
                quoted(with_tab) + ", its blank made a tab");
      }
    }
  }

  std::optional<UnreadFile> take_unread() { return reads_ ? reads_->take_unread() : std::nullopt; }

  void close_map() {
    try {
      files_.close(kMapFile);
    } catch (const Failure&) {
      // A map that fails to close is released all the same; the reading's failure stands.
    }
  }

  void read_failure(FailureCode code) {
    const textfile::FileFailure& record = files_.failure();
    std::string what = "the conversion stops with " + failure_name(code);
    if (record.cause == textfile::FileCause::past_end && record.lines_read == 0) {
      what += " at its first read, before it shows a line";
    } else if (record.cause == textfile::FileCause::line_too_long) {
      what += " here, before it shows the line";
    } else {
      what += " while it reads this line";
    }
    add(FindingKind::source_read_fails, line_, what + ": " + file_cause(record, context_), code);
    if (follower_) follower_->read_failed(line_, code, result_.findings.back().message);
    stop(code, line_);
  }

  // An entry that takes a line whose word goes on behind its keyword.
  void inside_word(const AppliedEntry& entry, std::string_view line) {
    const std::string_view rest = line.substr(entry.keyword.size());
    if (entry.keyword.empty() || !is_word_byte(entry.keyword.back()) || rest.empty() ||
        !is_word_byte(rest.front())) {
      return;
    }
    const std::string_view word = line.substr(0, line.find_first_of(" \t="));
    add(FindingKind::keyword_inside_word, line_,
        named(entry) + " takes this line too, its keyword ending inside the word " + quoted(word) +
            ": the line is converted as if it were that keyword's; if the entry is meant for the "
            "word alone, end its keyword with a blank, " +
            quoted(std::string(entry.keyword) + " ") + ", and its target keyword too");
  }

  textfile::FileTable& files_;
  CauseContext context_;
  const MapChecked& map_;
  std::string map_file_;  // printed
  CheckReads* reads_;
  LineFollower* follower_;
  SourceForecast result_;
  std::size_t line_ = 1;  // the editor line of the line being forecast
  std::vector<std::string> taken_with_tab_;
  std::string with_blank_;
  bool matched_ = false;  // an entry's keyword began it
};

}  // namespace

SourceForecast forecast_source(textfile::FileTable& files, const platform::HostFiles& host,
                               const PathPrinter& paths, std::string_view typed,
                               const MapChecked& map, CheckReads* reads, LineFollower* follower) {
  return Forecaster(files, host, paths, map, reads, follower).run(typed);
}

}  // namespace veskar::explain
