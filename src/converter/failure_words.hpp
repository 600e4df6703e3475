// The line said on standard error after a failure, once the program's end is done: what failed,
// on which file (its host path, or the name as typed when the open failed), and why: in the
// host's own words when the host refused, in the program's own otherwise; and, where veskar
// --check tells more of the same problem, that it does. Standard output keeps the DOS program's
// report alone, so the dialogue and a redirected run stay as they were.
#pragma once

#include <span>
#include <string>

#include "converter/run_failure.hpp"
#include "lifecycle/failure.hpp"
#include "platform/host_files.hpp"
#include "textfile/file_failure.hpp"

namespace veskar::converter {

// What was known of a failure when its report was shown: a copy, made before the end's steps
// (closing the files) could record failures of their own.
struct FailureNotes {
  FailureCode code = FailureCode::none;
  textfile::FileFailure file;
  RunFailure run;
  // The files to write that were there and that the end left as they were, once it is done.
  std::span<const textfile::UnchangedFile> unchanged;
};

// "veskar: veskar.dat: No such file or directory (looked for in /home/sysop); see 'veskar
// --check'", with its line end. Every byte that was typed or read is shown printable. `host` is
// the one the files were opened on, which has the words for its refusals.
std::string failure_words(const FailureNotes& notes, const platform::HostFiles& host);

}  // namespace veskar::converter
