// The check's findings and forecast as veskar --check prints them.
#pragma once

#include <string>

#include "explain/findings.hpp"

namespace veskar::explain {

// "FILE:LINE: message", the form compilers and linters use, or "FILE: message" for a finding
// about the whole file, with a line end.
std::string finding_line(const Finding& finding);
// One line: how many findings, the map's entries, the source's counts and the forecast.
std::string summary_line(const CheckResult& result);
// Every finding line, then the summary line.
std::string check_report(const CheckResult& result);

}  // namespace veskar::explain
