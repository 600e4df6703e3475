/*
 * Turns a CheckResult into the text that the check prints: finding lines, line-end notes, then one
 * summary line. write_check_report builds that text and hands it on in pieces, and check_report
 * joins the same pieces into one string. File names pass through escaped, while a finding's
 * message is printed as it stands.
 */
#include "explain/check_report.hpp"

#include "explain/phrases.hpp"

namespace veskar::explain {

// Ends in exactly one line end, which the explanation relies on when it drops the last character
// to quote a finding inside a line of its own.
std::string finding_line(const Finding& finding) {
  const std::string at = finding.has_line() ? ":" + number(finding.line) : std::string();
  return escaped(finding.file) + at + ": " + finding.message + "\n";
}

std::string summary_line(const CheckResult& result) {
  const std::size_t count = result.findings.size();
  std::string text = "veskar: " + (count == 0 ? std::string("no findings")
                                              : counted(count, "finding", "findings"));
  text +=
      " in " + escaped(result.map_file) + " (" + counted(result.entries, "entry", "entries") + ")";
  if (result.source_file) {
    const Forecast& forecast = result.forecast;
    const std::string source = escaped(*result.source_file);
    text += " and " + source;
    if (!forecast.source_read) {
      // An unread map is named before a stop, as it is the reason the source was not read.
      text += forecast.map_unread ? " (not read, as " + escaped(result.map_file) + " is not)"
              : forecast.stopped  ? std::string(" (not read to its end)")
                                  : std::string(" (not read)");
      // With the source unread and no failure known there is nothing to forecast; going on could
      // take a carried count of 0 for an empty target.
      if (forecast.failure == FailureCode::none) return text + "\n";
    } else {
      text += " (" + counted(forecast.shown, "line", "lines") +
              " shown: " + number(forecast.carried) + " carried, " + number(forecast.unmatched) +
              " that no entry takes, which --unmatched lists)";
    }
    // Only a run without a failure gets this ending; one that carries nothing and fails is
    // reported as a stop below.
    if (forecast.failure == FailureCode::none && forecast.carried == 0) {
      // An end that writes nothing is no all-clear.
      text += "; the target will be empty: ";
      text += forecast.shown == 0 ? std::string("every line of the source is a comment")
              : forecast.shown == 1
                  ? std::string("no entry takes its one shown line")
                  : "no entry takes any of its " + number(forecast.shown) + " shown lines";
      return text + "\n";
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

std::string lf_line_ends_note(std::string_view file) {
  return escaped(file) + ": note: " + std::string(kLfLineEndsNote) + "\n";
}

void write_check_report(const CheckResult& result,
                        const std::function<void(std::string_view)>& write) {
  // Given on in pieces of some size: a map with a finding on every entry says much.
  constexpr std::size_t kPiece = 64 * 1024;
  std::string text;
  const auto add = [&](const std::string& line) {
    text += line;
    // Tested after a whole line is added, so a piece never splits a line but may run past kPiece.
    // The view given to write is good only during the call, as the text is cleared next.
    if (text.size() >= kPiece) {
      write(text);
      text.clear();
    }
  };
  for (const Finding& finding : result.findings) add(finding_line(finding));
  if (result.map_lf_line_ends) add(lf_line_ends_note(result.map_file));
  if (result.source_file && result.forecast.lf_line_ends) {
    add(lf_line_ends_note(*result.source_file));
  }
  // Added without the size test, so the last write always has at least the summary to give.
  text += summary_line(result);
  write(text);
}

std::string check_report(const CheckResult& result) {
  std::string text;
  write_check_report(result, [&](std::string_view piece) { text += piece; });
  return text;
}

}  // namespace veskar::explain
