// The check for the page, in the same module as the program: the page's check worker puts the
// page's files in the current directory and calls veskar_check for the map and for each source,
// which reads them as "veskar --check SOURCE" does. The findings and the forecast come back as
// JSON rather than as the printed lines, so that the page shows them as data: a file name that
// holds ":" or the name a refused one could take is never parsed out of a message.
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "explain/check.hpp"
#include "explain/findings.hpp"
#include "lifecycle/failure.hpp"
#include "platform/host_files.hpp"
#include "textfile/file_table.hpp"

namespace {

using namespace veskar;

// A JSON string: the bytes as they are (the check's texts are UTF-8, as the page's names are),
// the quote, the backslash and the control bytes escaped.
std::string text(std::string_view value) {
  std::string json = "\"";
  for (const char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      json += '\\';
      json += c;
    } else if (byte < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      json += escaped;
    } else {
      json += c;
    }
  }
  return json + "\"";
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

std::string as_json(const explain::CheckResult& result) {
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
  const explain::Forecast& forecast = result.forecast;
  return "{\"mapFile\":" + text(result.map_file) + ",\"entries\":" + count(result.entries) +
         ",\"findings\":[" + findings + "],\"sourceFile\":" + text_or_null(result.source_file) +
         ",\"forecast\":{\"sourceRead\":" + (forecast.source_read ? "true" : "false") +
         ",\"shown\":" + count(forecast.shown) + ",\"carried\":" + count(forecast.carried) +
         ",\"unmatched\":" + count(forecast.unmatched) +
         ",\"failure\":" + failure(forecast.failure) +
         ",\"failureLine\":" + count(forecast.failure_line) +
         ",\"shownBeforeFailure\":" + count(forecast.shown_before_failure) + "}}";
}

}  // namespace

// The check of veskar.dat in the current directory and, when `source` is not null, of that
// source (a DOS path, as the dialogue takes it). The text stays valid until the next call.
extern "C" const char* veskar_check(const char* source) {
  static std::string json;
  const auto host = platform::open_host_files(platform::drive_folder_from_environment());
  textfile::FileTable files(*host, textfile::ProgramDevices{});
  json = as_json(explain::check_configuration(
      files, *host, source ? std::optional<std::string_view>(source) : std::nullopt));
  return json.c_str();
}
