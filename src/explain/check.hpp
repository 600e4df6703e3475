// veskar --check: what the conversion pass will make of the keyword map and, when one is named,
// of a source configuration, found before a run and said in words, each finding at the file and
// (where it is about one) the line. The check reads the files through the file table and the
// source through the pass's own map cycle, so what it predicts is what the pass then does; it
// opens nothing for writing.
#pragma once

#include <optional>
#include <string_view>

#include "explain/findings.hpp"
#include "explain/source_forecast.hpp"
#include "platform/host_files.hpp"
#include "textfile/file_table.hpp"

namespace veskar::explain {

// Reads veskar.dat in the working directory and, when given, the source (a DOS path, as the
// dialogue's answers are), each as the pass would open it. `host` is the one the table works on.
// A `follower` hears of the source's lines as the forecast walks them.
CheckResult check_configuration(textfile::FileTable& files, platform::HostFiles& host,
                                std::optional<std::string_view> source_path,
                                LineFollower* follower = nullptr);

}  // namespace veskar::explain
