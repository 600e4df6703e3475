// The one record of the failure that ends a run: what failed, on which file, at which step and
// line, with the host's reason (the file table's part, filled where the table raises the
// failure), and what the run was doing then: the question being asked and the source as typed
// (noted by the run as it goes), the map entry whose rule failed on a line (noted by the pass).
// Main owns the record; the line said on standard error after a failure is made from it alone.
// Every text is held in room of its own, so a failure that comes with memory exhausted is
// recorded all the same.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "converter/pass_rules.hpp"
#include "lifecycle/failure.hpp"
#include "lifecycle/fixed_text.hpp"
#include "textfile/file_failure.hpp"
#include "textfile/file_table.hpp"

namespace veskar::converter {

struct AppliedEntry;

enum class Question : std::uint8_t { none, language, source, target };

// Room for a keyword and for the rest of a line behind it: more than is quoted of either.
inline constexpr std::size_t kEntryTextRoom = 64;

struct EntryFailure {
  FailureCode code = FailureCode::none;
  EntryKind kind = EntryKind::text;
  std::size_t map_line = 0;  // the entry's first line in the map, as the pass counts them
  FixedText<kEntryTextRoom> keyword;
  FixedText<kEntryTextRoom> rest;           // the source line behind the keyword
  FixedText<textfile::kPathRoom> map_path;  // the host path of the map it stands in
};

struct FailureRecord {
  // The file table records its failures here (FileTable's constructor takes it).
  textfile::FileFailure file;
  Question question = Question::none;
  FixedText<textfile::kNameRoom> source;  // the source's path as typed, once it is answered
  EntryFailure entry;

  // What failed: none while nothing has.
  FailureCode code() const noexcept { return file.code; }
  // The failure that has come: what the record holds of an earlier one, or of none that was
  // noted, is dropped, so that the record tells of this failure alone.
  void settle(FailureCode raised) noexcept;
};

// The failure `raised` while an entry was applied to `line`, the line just read from the source:
// unless it is a failure of a file, which the table has recorded, it is recorded as the entry's,
// at the source's line. `files` is the table that records into record.file.
void note_entry_failure(FailureRecord& record, textfile::FileTable& files, const Failure& raised,
                        const AppliedEntry& entry, std::string_view line) noexcept;

}  // namespace veskar::converter
