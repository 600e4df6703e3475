// The line said on standard error after a failure, once the program's end is done: what failed,
// on which file (named as the check names it), and why, in the sentence the check says for the
// same cause; and, where veskar --check tells more of the same problem, that it does. Standard
// output keeps the DOS program's report alone, so the dialogue and a redirected run stay as they
// were.
#pragma once

#include <span>
#include <string>

#include "converter/failure_record.hpp"
#include "platform/host_files.hpp"
#include "textfile/file_failure.hpp"

namespace veskar::explain {

// "veskar: SRC.CFG:3: Type mismatch: the numeric entry "port" (veskar.dat:4) reads " %PORT%" as a
// number and cannot; make that entry kind 1; see 'veskar --check SRC.CFG'", with its line end, for
// the failure the record holds (settled). Every byte that was typed or read is printed. `host` is
// the one the files were opened on, which has the words for its refusals.
std::string failure_line(const converter::FailureRecord& record, platform::HostFiles& host);

// The line with, before its line end, each file to write that was there and that the end left
// as it was, with the lines written for it that never reached it: "; the target (MCMAIL1.CFG) was
// left as it was, 2 lines not written". Known only once the end has closed the files, after the
// line was made.
std::string with_files_left(std::string line, std::span<const textfile::UnchangedFile> unchanged,
                            platform::HostFiles& host);

}  // namespace veskar::explain
