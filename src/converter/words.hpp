// The words that veskar --check and the line said after a failure share, so that the two say
// a thing alike: numbers and quoted texts, why a name breaks the DOS rules, a host path as shown,
// a map entry whose rule fails on a line.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "converter/pass_rules.hpp"
#include "lifecycle/failure.hpp"
#include "textfile/name_rules.hpp"

namespace veskar::converter::words {

std::string number(std::size_t n);
// "1 line", "2 lines".
std::string counted(std::size_t n, std::string_view one, std::string_view many);
std::string hex_digits(unsigned char byte);
bool printable(unsigned char byte);
// The bytes with each that is not printable ASCII as \xNN, so that what was typed or read cannot
// drive the terminal the words go to.
std::string escaped(std::string_view bytes);
// The bytes with their control bytes as \xNN and the rest as they are: a file name whole, so that
// an editor opens it, or a host's own words in its own language.
std::string printed(std::string_view bytes);
// A text between double quotes, escaped, cut behind `limit` bytes.
std::string quoted(std::string_view bytes, std::size_t limit = 40);
// A failure's message between double quotes.
std::string failure_name(FailureCode code);
// A file name as a shell command takes it.
std::string for_shell(std::string_view name);

// The typed path with each component that breaks a rule made one that keeps it, as the name
// rules themselves find them under `directory`, the working directory: a refused byte or a
// wildcard becomes "_", a component that breaks a dot rule takes its DOS name. Nullopt when the
// breach is none that a new name mends.
std::optional<std::string> name_it_could_take(std::string_view typed, std::string_view directory,
                                              std::string_view drive_folder);
// Why the name rules refuse a typed path, and what to do: the rule and the byte that breaks it;
// `other` is the name it could take, when a new name mends the breach.
std::string name_breach_text(std::string_view typed, const textfile::NameBreach& breach,
                             std::string_view drive_folder,
                             const std::optional<std::string>& other);

// A host path as a user writes it: a path from a Windows drive or share without the "/" that the
// host paths put in front of it.
std::string host_path_shown(std::string_view host_path);

// A map entry by its kind, its source keyword and where it stands: 'the numeric entry "port"
// (veskar.dat:22)'.
std::string entry_name(EntryKind kind, std::string_view keyword, std::string_view map_file,
                       std::size_t map_line);
// What an entry's rule does wrong on a line, and what to do: `rest` is the line behind the
// keyword. For a number it cannot read, a number too large, a line too long to write.
std::string entry_failure_text(FailureCode code, std::string_view entry, std::string_view rest);

}  // namespace veskar::converter::words
