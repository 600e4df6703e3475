// One sentence for each cause of a failure: what is wrong, and what to do. The check's findings
// and the line said after a failure take their sentence from here, so that the same cause reads
// the same wherever it is said. The check puts what the conversion will do in front of it ("the
// conversion stops with ... before it reads a line: "), the line the file it is about.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "converter/pass_rules.hpp"
#include "explain/check_reads.hpp"
#include "explain/findings.hpp"
#include "explain/printed_path.hpp"
#include "lifecycle/failure.hpp"
#include "platform/host_files.hpp"
#include "textfile/file_failure.hpp"
#include "textfile/name_rules.hpp"

namespace veskar::explain {

// What the sentences of one host need: its words for its refusals and its drive folder, and the
// printer of its paths.
struct CauseContext {
  const platform::HostFiles& host;
  const PathPrinter& paths;
};

// The file's part in the conversion, by its number in the file table: "the source".
std::string_view role(int number);

// Why a step on a file failed, and what to do, from the file table's record of the failure.
// A failure that the table recorded for another layer (FileCause::noted) is that layer's to say.
std::string file_cause(const textfile::FileFailure& file, const CauseContext& context);

// The file the record is about, as the user names it, its bytes as they are: the device, the
// host path the step was on, or, where there is none, the name as typed; where the record names
// none, the file's part in the conversion ("the source").
std::string file_named(const textfile::FileFailure& file, const PathPrinter& paths);

// The name that a name the rules refuse could take, when one mends the breach.
std::optional<std::string> name_it_could_take(const textfile::FileFailure& file,
                                              const platform::HostFiles& host);

// Why the name rules refuse a typed path, and what to do: the name it could take first (`other`,
// when a new name mends the breach), then the rule and the byte that breaks it in plain words.
// `read`: the file is one to read, so it is there under the refused name.
std::string name_cause(std::string_view typed, const textfile::NameBreach& breach,
                       std::string_view drive_folder, const std::optional<std::string>& other,
                       bool read = true);

// Why the check leaves a file unread, or stops reading it, and what to do; and the kind of its
// finding.
std::string unread_cause(const UnreadFile& file);
FindingKind unread_kind(Unread why);

// A map entry by its kind, its source keyword and where it stands: 'the numeric entry "port"
// (veskar.dat:22)'. `map_file` is printed.
std::string entry_name(converter::EntryKind kind, std::string_view keyword,
                       std::string_view map_file, std::size_t map_line);
// What an entry's rule does wrong on a line, and what to do: `rest` is the line behind the
// keyword. For a number it cannot read, a number too large, a line too long to write.
std::string entry_cause(FailureCode code, std::string_view entry, std::string_view rest);

}  // namespace veskar::explain
