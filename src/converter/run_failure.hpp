// What the conversion run was doing when a failure came, beside what the file table records of
// its files: the question being asked, the source as typed, the map entry whose rule failed on a
// line. Noted as the run goes (once per question) and where an entry fails, in room of its own;
// put into words only after the end.
#pragma once

#include <cstddef>
#include <cstdint>

#include "converter/pass_rules.hpp"
#include "lifecycle/failure.hpp"
#include "lifecycle/kept_text.hpp"
#include "textfile/file_failure.hpp"
#include "textfile/file_table.hpp"

namespace veskar::converter {

enum class Question : std::uint8_t { none, language, source, target };

// Room for a keyword and for the rest of a line behind it: as much as the words quote.
inline constexpr std::size_t kKeptWord = 64;

struct EntryFailure {
  FailureCode code = FailureCode::none;
  EntryKind kind = EntryKind::text;
  std::size_t map_line = 0;  // the entry's first line in the map, from 1
  KeptText<kKeptWord> keyword;
  KeptText<kKeptWord> rest;  // the source line behind the keyword
};

struct RunFailure {
  Question question = Question::none;
  KeptText<textfile::kKeptName> source;  // the source's path as typed, once it is answered
  EntryFailure entry;
};

// An entry being applied to a source line.
struct AppliedEntry {
  EntryKind kind;
  std::string_view keyword;
  std::string_view line;
};

// A failure raised while the entry that stands at `place` in the map (counted from 0) was applied
// to a line just read from the source: when it is no failure of a file, which the file table has
// recorded already, it is noted in `failure` (when given) and tied to the source's line.
void note_entry_failure(RunFailure* failure, textfile::FileTable& files, const Failure& raised,
                        const AppliedEntry& entry, std::size_t place) noexcept;

}  // namespace veskar::converter
