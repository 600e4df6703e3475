// The check's findings and forecast as veskar --check prints them.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "explain/findings.hpp"

namespace veskar::explain {

// "FILE:LINE: message", the form compilers and linters use, or "FILE: message" for a finding
// about the whole file, with a line end.
std::string finding_line(const Finding& finding);
// One line: how many findings, the map's entries, the source's counts and the forecast.
std::string summary_line(const CheckResult& result);
// The note for a file read with LF line ends, as it holds no CR: "FILE: note: " and this.
inline constexpr std::string_view kLfLineEndsNote =
    "it holds no CR, so it is read with LF line ends, each LF ending a line, as on the system "
    "that saved it";
std::string lf_line_ends_note(std::string_view file);
// Every finding line, the notes, then the summary line.
std::string check_report(const CheckResult& result);
// The same, given to `write` piece by piece rather than held whole.
void write_check_report(const CheckResult& result,
                        const std::function<void(std::string_view)>& write);

// The check's own refusals, one line each on standard error, when it cannot finish: held in
// place, as memory may have run out.
inline constexpr std::string_view kCheckOutOfMemory =
    "veskar: --check ran out of memory before its end, and says nothing of the files; give it "
    "more memory, or check a smaller map\n";
// Followed by the failure's message and a line end.
inline constexpr std::string_view kCheckUnfinished =
    "veskar: --check could not finish, and says nothing of the files: ";

}  // namespace veskar::explain
