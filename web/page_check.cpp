// The check for the page, in the same module as the program: the page's check worker puts the
// page's files in the current directory and calls veskar_check for the map and veskar_explain for
// each source, which read them as "veskar --check" and "veskar --explain SOURCE" do. The
// findings, the forecast and the explained lines come back as JSON rather than as the printed
// lines, so that the page shows them as data: a file name that holds ":" or the name a refused
// one could take is never parsed out of a message.
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "explain/check.hpp"
#include "explain/check_report.hpp"
#include "explain/explanation.hpp"
#include "explain/findings.hpp"
#include "lifecycle/failure.hpp"
#include "platform/host_files.hpp"
#include "textfile/file_table.hpp"

namespace {

using namespace veskar;

// A JSON string: the bytes as they are (the check's texts are UTF-8, as the page's names are),
// the quote, the backslash and the control bytes escaped. Bytes read from a file are each the
// character of that number instead (`read`), so that the page gets them back as they are,
// whatever their code page.
std::string string_of(std::string_view value, bool read) {
  std::string json = "\"";
  for (const char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      json += '\\';
      json += c;
    } else if (byte < 0x20 || (read && byte >= 0x7F)) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      json += escaped;
    } else {
      json += c;
    }
  }
  return json + "\"";
}

std::string text(std::string_view value) {
  return string_of(value, false);
}

std::string bytes(std::string_view value) {
  return string_of(value, true);
}

std::string text_or_null(const std::optional<std::string>& value) {
  return value ? text(*value) : "null";
}

// A failure by its report's words; null for none.
std::string failure(FailureCode code) {
  return code == FailureCode::none ? "null" : text(message_text(code));
}

std::string count(std::size_t value) {
  return std::to_string(value);
}

std::string check_json(const explain::CheckResult& result) {
  std::string findings;
  for (const explain::Finding& finding : result.findings) {
    if (!findings.empty()) findings += ",";
    // The kind by its name, and no line for a finding about the whole file: both as the
    // module's one table of the kinds says.
    findings += "{\"kind\":" + text(explain::kind_of(finding.kind).name) +
                ",\"file\":" + text(finding.file) +
                ",\"line\":" + (finding.has_line() ? count(finding.line) : "null") +
                ",\"message\":" + text(finding.message) +
                ",\"failure\":" + failure(finding.failure) +
                ",\"nameItCouldTake\":" + text_or_null(finding.name_it_could_take) + "}";
  }
  // The notes, no findings, of a file that --check prints as "FILE: note: ...", beside it.
  std::string notes;
  const auto note = [&](const std::string& file) {
    notes += std::string(notes.empty() ? "" : ",") + "{\"file\":" + text(file) +
             ",\"message\":" + text(explain::kLfLineEndsNote) + "}";
  };
  if (result.map_lf_line_ends) note(result.map_file);
  if (result.source_file && result.forecast.lf_line_ends) note(*result.source_file);
  const explain::Forecast& forecast = result.forecast;
  return "{\"mapFile\":" + text(result.map_file) + ",\"entries\":" + count(result.entries) +
         ",\"findings\":[" + findings + "],\"notes\":[" + notes +
         "],\"sourceFile\":" + text_or_null(result.source_file) +
         ",\"forecast\":{\"sourceRead\":" + (forecast.source_read ? "true" : "false") +
         ",\"shown\":" + count(forecast.shown) + ",\"carried\":" + count(forecast.carried) +
         ",\"unmatched\":" + count(forecast.unmatched) +
         ",\"failure\":" + failure(forecast.failure) +
         ",\"failureLine\":" + count(forecast.failure_line) +
         ",\"shownBeforeFailure\":" + count(forecast.shown_before_failure) + "}}";
}

}  // namespace

std::string_view fate_name(explain::LineFate fate) {
  switch (fate) {
    case explain::LineFate::comment:
      return "comment";
    case explain::LineFate::taken:
      return "taken";
    case explain::LineFate::left:
      return "left";
    case explain::LineFate::stops:
      return "stops";
    case explain::LineFate::not_read:
      return "not_read";
  }
  return "";
}

std::string explanation_json(const explain::Explanation& explanation) {
  std::string lines;
  for (const explain::ExplainedLine& line : explanation.lines) {
    if (!lines.empty()) lines += ",";
    std::string entries;
    for (const explain::TakingEntry& entry : line.entries) {
      if (!entries.empty()) entries += ",";
      const bool numeric = entry.kind == converter::EntryKind::numeric;
      entries += "{\"kind\":" + text(numeric ? "numeric" : "text") +
                 ",\"keyword\":" + bytes(entry.keyword) + ",\"place\":" + count(entry.place) +
                 ",\"mapLine\":" + count(entry.map_line) + ",\"written\":" + bytes(entry.written) +
                 ",\"numberText\":" + (numeric ? text(entry.number_text) : "null") + "}";
    }
    std::string notes;
    for (const std::size_t k : line.notes) notes += (notes.empty() ? "" : ",") + count(k);
    lines += "{\"line\":" + count(line.line) + ",\"text\":" + bytes(line.text) +
             ",\"fate\":" + text(fate_name(line.fate)) +
             ",\"shown\":" + (line.shown ? "true" : "false") +
             ",\"afterStop\":" + (line.after_stop ? "true" : "false") + ",\"entries\":[" + entries +
             "],\"failure\":" + failure(line.failure) + ",\"why\":" + text(line.why) +
             ",\"notes\":[" + notes + "]}";
  }
  std::string json = check_json(explanation.check);
  json.pop_back();
  return json + ",\"lines\":[" + lines + "]}";
}

// The check of veskar.dat in the current directory and, when `source` is not null, of that
// source (a DOS path, as the dialogue takes it). The text stays valid until the next call.
extern "C" const char* veskar_check(const char* source) {
  static std::string json;
  const auto host = platform::open_host_files(platform::drive_folder_from_environment());
  textfile::FileTable files(*host, textfile::ProgramDevices{});
  json = check_json(explain::check_configuration(
      files, *host, source ? std::optional<std::string_view>(source) : std::nullopt));
  return json.c_str();
}

// The same check of veskar.dat and `source`, with every line of the source explained. The text
// stays valid until the next call.
extern "C" const char* veskar_explain(const char* source) {
  static std::string json;
  const auto host = platform::open_host_files(platform::drive_folder_from_environment());
  textfile::FileTable files(*host, textfile::ProgramDevices{});
  json = explanation_json(explain::explain_configuration(files, *host, source));
  return json.c_str();
}
