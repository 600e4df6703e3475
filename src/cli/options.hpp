// The command line: none at all starts the dialogue, as the DOS program did; the few options a
// Unix user looks for ask for the usage, the version, or a list of the source lines that no map
// entry matched. Pure: main writes the texts and picks the exit status.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace veskar::cli {

enum class Request { convert, check, help, version, usage_error };

struct Options {
  Request request = Request::convert;
  // --unmatched FILE: a DOS path, put through the same name rules as the typed paths.
  std::optional<std::string> unmatched_path;
  // --check [SOURCE]: the source to check with the map, a DOS path as well; none: the map alone.
  std::optional<std::string> check_source;
  // For a usage error: the one line for standard error, with its line end.
  std::string complaint;
};

// The arguments behind the program name. The first mistake found is the one complained about;
// --help and --version count only on a command line without mistakes.
Options parse_options(std::span<const std::string_view> arguments);

// The text of --help and of --version, each ending with a line end.
std::string_view usage_text() noexcept;
std::string version_text();

}  // namespace veskar::cli
