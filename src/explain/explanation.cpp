#include "explain/explanation.hpp"

#include <algorithm>
#include <utility>

#include "converter/map_cycle.hpp"
#include "converter/numeric_entry.hpp"
#include "explain/causes.hpp"
#include "explain/check.hpp"
#include "explain/check_report.hpp"
#include "explain/phrases.hpp"
#include "explain/source_forecast.hpp"

namespace veskar::explain {
namespace {

using converter::EntryKind;

// The explained lines as the check's walk of the source goes by them. A line the conversion
// stops at keeps what the entries before the stopping one wrote, and nothing after: the run
// writes no more. The walk goes on behind the stop, as the check does, and so does the
// explanation, each line marked as one that a run does not reach.
class Explainer final : public LineFollower {
 public:
  void line_read(std::size_t line, std::string_view text) override {
    ExplainedLine& now = lines_.emplace_back();
    now.line = line;
    now.text.assign(text);
    now.fate = converter::is_comment(text) ? LineFate::comment : LineFate::left;
    now.shown = now.fate != LineFate::comment;
    now.after_stop = stopped_;
  }

  void entry_wrote(const converter::AppliedEntry& entry, std::string_view line,
                   std::string_view made) override {
    ExplainedLine& now = lines_.back();
    if (now.fate == LineFate::stops) return;
    TakingEntry& taking = now.entries.emplace_back();
    taking.kind = entry.kind;
    taking.keyword.assign(entry.keyword);
    taking.place = entry.place();
    taking.map_line = converter::map_line_of(taking.place);
    taking.written.assign(made);
    if (entry.kind == EntryKind::numeric) {
      // The number writer's text again, by the rule's own code: it read the rest once already.
      char buffer[numtext::kLongestNumberText];
      taking.number_text.assign(converter::number_text(line.substr(entry.keyword.size()), buffer));
    }
    now.fate = LineFate::taken;
  }

  void entry_failed(const converter::AppliedEntry&, FailureCode code,
                    std::string_view said) override {
    stop(lines_.back(), code, std::string(said));
  }

  void map_failed(FailureCode code) override {
    stop(lines_.back(), code, {});
    map_failures_.push_back(lines_.size() - 1);
  }

  void read_failed(std::size_t line, FailureCode code, std::string_view said) override {
    ExplainedLine& now = lines_.emplace_back();
    now.line = line;
    now.after_stop = stopped_;
    stop(now, code, std::string(said));
  }

  // The lines, with the map's words for a stop that the map makes and the check's findings about
  // each line beside it.
  std::vector<ExplainedLine> lines(const CheckResult& check) && {
    const auto map_finding =
        std::find_if(check.findings.begin(), check.findings.end(), [](const Finding& finding) {
          return finding.kind == FindingKind::map_not_opened ||
                 finding.kind == FindingKind::map_read_fails;
        });
    for (const std::size_t at : map_failures_) {
      ExplainedLine& line = lines_[at];
      line.why = "the conversion stops here with " + failure_name(line.failure) + ", for the map";
      // Every reading of the map fails alike: the first line it fails at says why.
      if (at != map_failures_.front()) {
        line.why += ", as at line " + number(lines_[map_failures_.front()].line);
      } else if (map_finding != check.findings.end()) {
        std::string said = finding_line(*map_finding);
        said.pop_back();
        line.why += ": " + said;
      }
    }
    for (std::size_t k = 0; k < check.findings.size(); ++k) note(check, k);
    std::stable_sort(
        lines_.begin(), lines_.end(),
        [](const ExplainedLine& a, const ExplainedLine& b) { return a.line < b.line; });
    return std::move(lines_);
  }

 private:
  void stop(ExplainedLine& line, FailureCode code, std::string why) {
    if (line.fate == LineFate::stops) return;
    line.fate = LineFate::stops;
    line.failure = code;
    line.why = std::move(why);
    stopped_ = true;
  }

  // A finding about a line of the source is a note at that line, unless it says why the
  // conversion stops there, which the line says already. A note at a line the pass never reads
  // (behind an end-of-file mark) stands on a line of its own.
  void note(const CheckResult& check, std::size_t k) {
    const Finding& finding = check.findings[k];
    if (!check.source_file || finding.file != *check.source_file || !finding.has_line()) return;
    if (finding.kind == FindingKind::entry_fails ||
        finding.kind == FindingKind::source_read_fails) {
      return;
    }
    auto at = std::find_if(lines_.begin(), lines_.end(),
                           [&](const ExplainedLine& line) { return line.line == finding.line; });
    if (at == lines_.end()) {
      ExplainedLine& alone = lines_.emplace_back();
      alone.line = finding.line;
      alone.fate = LineFate::not_read;
      at = lines_.end() - 1;
    }
    at->notes.push_back(k);
  }

  std::vector<ExplainedLine> lines_;
  std::vector<std::size_t> map_failures_;
  bool stopped_ = false;
};

constexpr std::size_t kWhole = std::string_view::npos;

std::string taken_by(const std::vector<TakingEntry>& entries, std::string_view map_file) {
  std::string text = "taken by ";
  for (std::size_t k = 0; k < entries.size(); ++k) {
    const TakingEntry& entry = entries[k];
    if (k > 0) text += ", and by ";
    text += entry_name(entry.kind, entry.keyword, map_file, entry.map_line) + " writing " +
            quoted(entry.written, kWhole);
    if (entry.kind == EntryKind::numeric) {
      text += " (the number text " + quoted(entry.number_text) + ")";
    }
  }
  return text;
}

std::string what_became(const ExplainedLine& line, std::string_view map_file) {
  switch (line.fate) {
    case LineFate::comment:
      return "comment, not shown";
    case LineFate::left:
      return "left: no entry takes it; --unmatched writes " + quoted(line.text, kWhole);
    case LineFate::taken:
      return taken_by(line.entries, map_file);
    case LineFate::stops:
      return line.entries.empty() ? line.why
                                  : taken_by(line.entries, map_file) + "; then " + line.why;
    case LineFate::not_read:
      return "not read";
  }
  return {};
}

}  // namespace

Explanation explain_configuration(textfile::FileTable& files, platform::HostFiles& host,
                                  std::string_view typed) {
  Explainer explainer;
  Explanation explanation;
  explanation.check = check_configuration(files, host, typed, &explainer);
  explanation.lines = std::move(explainer).lines(explanation.check);
  return explanation;
}

Explanation explain_configuration(platform::HostFiles& host, std::string_view typed) {
  Explainer explainer;
  Explanation explanation;
  explanation.check = check_configuration(host, typed, &explainer);
  explanation.lines = std::move(explainer).lines(explanation.check);
  return explanation;
}

std::string explanation_report(const Explanation& explanation) {
  const CheckResult& check = explanation.check;
  std::string text;
  if (!check.source_file) return text;
  // What keeps the source from being explained at all: a source that cannot be read, or a map
  // the check does not read, which leaves the source unread too.
  for (const Finding& finding : check.findings) {
    const bool about_the_source = finding.file == *check.source_file;
    if (!finding.has_line() && (about_the_source || !check.forecast.source_read)) {
      text += finding_line(finding);
    }
  }
  const std::string source = escaped(*check.source_file);
  const std::string map_file = escaped(check.map_file);
  for (const ExplainedLine& line : explanation.lines) {
    text += source + ":" + number(line.line) + ": ";
    if (line.after_stop) text += "after the stop: ";
    text += what_became(line, map_file);
    for (const std::size_t k : line.notes) text += "; note: " + check.findings[k].message;
    text += "\n";
  }
  return text;
}

}  // namespace veskar::explain
