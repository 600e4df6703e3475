/*
 * Keeps what is needed to describe a map entry's failure once the run is over.
 */
#include "converter/run_failure.hpp"

#include <algorithm>

namespace veskar::converter {

void note_entry_failure(RunFailure* failure, textfile::FileTable& files, const Failure& raised,
                        const AppliedEntry& entry, std::size_t place) noexcept {
  if (failure == nullptr || files.failure().recorded()) return;
  files.note_failure(kSourceFile, raised.code());
  EntryFailure& noted = failure->entry;
  noted.code = raised.code();
  noted.kind = entry.kind;
  // Three lines to an entry.
  noted.map_line = 3 * place + 1;
  noted.keyword.assign(entry.keyword);
  // substr throws when its start lies past the end, and here that would end the program, so the
  // start stops at the line's length.
  noted.rest.assign(entry.line.substr(std::min(entry.keyword.size(), entry.line.size())));
}

}  // namespace veskar::converter
