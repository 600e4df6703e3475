// veskar --check: what the conversion pass will make of the keyword map and, when one is named,
// of a source configuration, found before a run and said in words, each finding at the file and
// (where it is about one) the line. The check reads the files through the file table and the
// source through the pass's own map cycle, so what it predicts is what the pass then does; it
// opens nothing for writing.
#pragma once

#include <optional>
#include <string_view>

#include "explain/check_reads.hpp"
#include "explain/findings.hpp"
#include "explain/source_forecast.hpp"
#include "platform/host_files.hpp"
#include "textfile/file_table.hpp"

namespace veskar::explain {

// Reads veskar.dat in the working directory and, when given, the source (a DOS path, as the
// dialogue's answers are), each as the pass would open it, through a table of its own over
// `host`: never waiting, and no further than a conversion could read in reasonable time
// (check_reads.hpp), what it leaves unread said in a finding. Memory that runs out ends it with
// std::bad_alloc; a request to end, at the next line, with platform::TerminationRequested. A
// `follower` hears of the source's lines as the forecast walks them.
CheckResult check_configuration(platform::HostFiles& host,
                                std::optional<std::string_view> source_path,
                                LineFollower* follower = nullptr);
// The same through `reads`, whose limits a caller may set.
CheckResult check_configuration(CheckReads& reads, std::optional<std::string_view> source_path,
                                LineFollower* follower = nullptr);

// The same through `files`, a table over `host` that the caller made, with no limit on what it
// reads: for files that are all files, as the page's are.
CheckResult check_configuration(textfile::FileTable& files, platform::HostFiles& host,
                                std::optional<std::string_view> source_path,
                                LineFollower* follower = nullptr);

}  // namespace veskar::explain
