#include "explain/check.hpp"

#include <utility>

#include "explain/map_checks.hpp"
#include "explain/phrases.hpp"
#include "explain/printed_path.hpp"
#include "explain/source_forecast.hpp"

namespace veskar::explain {

CheckResult check_configuration(textfile::FileTable& files, platform::HostFiles& host,
                                std::optional<std::string_view> source_path,
                                LineFollower* follower) {
  const PathPrinter paths(host.current_directory());
  MapChecked map = check_map(files, host, paths);
  CheckResult result;
  result.findings = std::move(map.findings);
  result.map_file = std::move(map.file);
  result.entries = map.entries;
  if (source_path) {
    SourceForecast source =
        forecast_source(files, host, paths, *source_path, escaped(result.map_file), follower);
    result.source_file = std::move(source.file);
    result.forecast = source.forecast;
    for (Finding& finding : source.findings) result.findings.push_back(std::move(finding));
  }
  files.close_all();
  return result;
}

}  // namespace veskar::explain
