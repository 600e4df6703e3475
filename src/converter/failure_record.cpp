/*
 * Keeps the run's record to a single failure: settle clears the parts whose code is not the one
 * raised, and note_entry_failure fills in the map entry behind a rule's failure.
 */
#include "converter/failure_record.hpp"

#include <algorithm>

#include "converter/map_cycle.hpp"

namespace veskar::converter {

void FailureRecord::settle(FailureCode raised) noexcept {
  if (file.code != raised) file.start(raised, textfile::FileCause::none, 0);
  if (entry.code != raised) entry.code = FailureCode::none;
}

void note_entry_failure(FailureRecord& record, textfile::FileTable& files, const Failure& raised,
                        const AppliedEntry& entry, std::string_view line) noexcept {
  if (files.failure().recorded()) return;
  files.note_failure(kSourceFile, raised.code());
  EntryFailure& noted = record.entry;
  noted.code = raised.code();
  noted.kind = entry.kind;
  noted.map_line = map_line_of(entry.place());
  noted.keyword.assign(entry.keyword);
  // With a line shorter than the keyword, substr would throw out of a noexcept function and end
  // the program.
  noted.rest.assign(line.substr(std::min(entry.keyword.size(), line.size())));
  noted.map_path.assign(files.host_path(kMapFile));
}

}  // namespace veskar::converter
