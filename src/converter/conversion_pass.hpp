// The conversion pass: the source configuration, line by line, through the keyword map file
// "veskar.dat", into the target configuration.
#pragma once

#include <optional>
#include <string_view>

#include "console/screen.hpp"
#include "converter/failure_record.hpp"
#include "textfile/file_table.hpp"

namespace veskar::converter {

// Returns after the source has been read to its end and all files are closed. With an
// unmatched path, every shown source line that no map entry matched is written there too, as
// it was read; the file can be neither the source nor the target, and both are checked before
// either is opened, so that a refusal of one leaves the other as it was. A map entry whose rule
// fails on a line is noted in `record`, whose file part `files` records into.
void conversion_pass(textfile::FileTable& files, console::Screen& screen,
                     std::string_view source_path, std::string_view target_path,
                     std::optional<std::string_view> unmatched_path, FailureRecord& record);
// The same, with the entry's part of a failure noted nowhere.
void conversion_pass(textfile::FileTable& files, console::Screen& screen,
                     std::string_view source_path, std::string_view target_path,
                     std::optional<std::string_view> unmatched_path = std::nullopt);

}  // namespace veskar::converter
