/*
 * Runs the check of the keyword map and, when a source path is given, forecasts the conversion of
 * that source. Each public overload ends in check_with, which wraps check_through so that the file
 * table is closed on failure too. The map is checked first because the source forecast works from
 * its result. Both share one file table, and findings are gathered into one CheckResult, the map's
 * before the source's.
 */
#include "explain/check.hpp"

#include <utility>

#include "explain/check_reads.hpp"
#include "explain/map_checks.hpp"
#include "explain/printed_path.hpp"
#include "explain/source_forecast.hpp"

namespace veskar::explain {
namespace {

// The files it opened are closed whatever ends it: memory that runs out, a request to end.
void close_after(textfile::FileTable& files) noexcept {
  // An exception leaving a noexcept function would end the program, and the caller still has its
  // own to pass on.
  try {
    files.close_all();
  } catch (...) {
    // Each file's record is released as it is closed, whatever the close came to.
  }
}

CheckResult check_through(textfile::FileTable& files, platform::HostFiles& host,
                          std::optional<std::string_view> source_path, CheckReads* reads,
                          LineFollower* follower);

CheckResult check_with(textfile::FileTable& files, platform::HostFiles& host,
                       std::optional<std::string_view> source_path, CheckReads* reads,
                       LineFollower* follower) {
  try {
    return check_through(files, host, source_path, reads, follower);
  } catch (...) {
    close_after(files);
    // Rethrows the same exception, so callers can still tell std::bad_alloc from a request to end.
    throw;
  }
}

CheckResult check_through(textfile::FileTable& files, platform::HostFiles& host,
                          std::optional<std::string_view> source_path, CheckReads* reads,
                          LineFollower* follower) {
  const PathPrinter paths(host.current_directory());
  MapChecked map = check_map(files, host, paths, reads);
  CheckResult result;
  // The findings are moved out here, so the map handed to forecast_source below no longer carries
  // them.
  result.findings = std::move(map.findings);
  result.map_file = map.file;
  result.entries = map.entries;
  result.map_lf_line_ends = map.lf_line_ends;
  if (source_path) {
    SourceForecast source = forecast_source(files, host, paths, *source_path, map, reads, follower);
    result.source_file = std::move(source.file);
    result.forecast = source.forecast;
    for (Finding& finding : source.findings) result.findings.push_back(std::move(finding));
  }
  files.close_all();
  return result;
}

}  // namespace

CheckResult check_configuration(textfile::FileTable& files, platform::HostFiles& host,
                                std::optional<std::string_view> source_path,
                                LineFollower* follower) {
  // The null reads tells the map check and the forecast that no limiting layer is present.
  return check_with(files, host, source_path, nullptr, follower);
}

CheckResult check_configuration(platform::HostFiles& host,
                                std::optional<std::string_view> source_path,
                                LineFollower* follower) {
  CheckReads reads(host);
  return check_configuration(reads, source_path, follower);
}

CheckResult check_configuration(CheckReads& reads, std::optional<std::string_view> source_path,
                                LineFollower* follower) {
  textfile::FileTable files(reads, textfile::ProgramDevices{});
  // The same object goes in twice: as the host that files are opened through, and as the reads
  // that can be asked what it left unread.
  return check_with(files, reads, source_path, &reads, follower);
}

}  // namespace veskar::explain
