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
             std::string_view map_file, LineFollower* follower)
      : files_(files), context_{host, paths}, map_file_(map_file), follower_(follower) {}

  SourceForecast run(std::string_view typed) {
    result_.file = std::string(typed);
    if (open(typed)) walk();
    std::stable_sort(result_.findings.begin(), result_.findings.end(),
                     [](const Finding& a, const Finding& b) { return a.line < b.line; });
    return std::move(result_);
  }

  // The map cycle's output: what the pass would write is counted, not written.
  void write(const AppliedEntry& entry, std::string_view line, std::string_view made) {
    matched_ = true;
    if (follower_) follower_->entry_wrote(entry, line, made);
    inside_word(entry, line);
  }
  void fail(const AppliedEntry& entry, std::string_view line, const Failure& raised) {
    matched_ = true;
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
    LineWalk walk(files_, kSourceFile);
    Forecast& forecast = result_.forecast;
    converter::MapCycle map;
    std::string line;
    try {
      do {
        line_ = walk.next_line();
        line.assign(walk.read());
        if (follower_) follower_->line_read(line_, line);
        if (converter::is_comment(line)) continue;
        ++forecast.shown;
        matched_ = false;
        try {
          if (map.reading_cached()) {
            map.apply_cached(line, *this);
          } else {
            map.apply(files_, line, *this);
          }
        } catch (const Failure& failure) {
          // The map cannot be opened or read: every reading of it fails, the first one at the
          // first line shown. What fails is the map's finding.
          close_map();
          if (follower_) follower_->map_failed(failure.code());
          stop(failure.code(), line_);
        }
        ++(matched_ ? forecast.carried : forecast.unmatched);
      } while (!walk.at_end());
    } catch (const Failure& failure) {
      read_failure(failure.code());
    }
    line_end_findings(walk, result_.file, result_.findings);
    files_.close(kSourceFile);
  }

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
  std::string map_file_;
  LineFollower* follower_;
  SourceForecast result_;
  std::size_t line_ = 0;  // the editor line of the line being forecast
  bool matched_ = false;  // an entry's keyword began it
};

}  // namespace

SourceForecast forecast_source(textfile::FileTable& files, const platform::HostFiles& host,
                               const PathPrinter& paths, std::string_view typed,
                               std::string_view map_file, LineFollower* follower) {
  return Forecaster(files, host, paths, map_file, follower).run(typed);
}

}  // namespace veskar::explain
