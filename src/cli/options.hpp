// The command line: none at all starts the dialogue, as the DOS program did; two paths convert
// without it, as a script wants; the few options a Unix user looks for ask for the usage, the
// version, a check or an explanation of the configuration, or a list of the source lines that no
// map entry matched. Pure: main writes the texts and picks the exit status.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace veskar::cli {

enum class Request { convert, check, explain, help, version, usage_error };

struct Options {
  Request request = Request::convert;
  // --unmatched FILE: a DOS path, put through the same name rules as the typed paths.
  std::optional<std::string> unmatched_path;
  // --check [SOURCE]: the source to check with the map, a DOS path as well; none: the map alone.
  // --explain SOURCE: the source to explain line by line, always given.
  std::optional<std::string> check_source;
  // SOURCE TARGET: the two DOS paths that convert without the dialogue, as its two answers
  // would; neither given: the dialogue asks for them.
  std::optional<std::string> source_path;
  std::optional<std::string> target_path;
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
