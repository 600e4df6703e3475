// A name that the DOS name rules take, made of one they refuse, for a user who has to rename a
// file: each component that breaks a rule is made one that keeps it, as DOS cut long names.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace veskar::textfile {

// DOS cut a long name to its name part and an extension of this many bytes.
inline constexpr std::size_t kExtensionPart = 3;

// A component that breaks a dot rule, as DOS would name it: the bytes before its first "." cut to
// the name part and those behind its last "." cut to the extension; dots in front dropped.
std::string dos_name(std::string_view component);

// The typed path with each component that breaks a rule made one that keeps it, as the name
// rules themselves find them under `directory`, the working directory: a refused byte or a
// wildcard becomes "_", a component that breaks a dot rule takes its DOS name. Nullopt when the
// breach is none that a new name mends.
std::optional<std::string> name_it_could_take(std::string_view typed, std::string_view directory,
                                              std::string_view drive_folder);

}  // namespace veskar::textfile
