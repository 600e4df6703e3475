// An open that memory runs out in: each allocation of the open made to fail in turn, the open
// either done or refused, and then, whatever it came to, no handle of the host left open, no new
// file made beside an existing one left behind, and the existing file as it was. In a binary of
// its own, as it replaces operator new.
#include <gtest/gtest.h>

#include <new>
#include <string>

#include "lifecycle/failure.hpp"
#include "support/failing_allocations.hpp"
#include "support/recording_host_files.hpp"
#include "textfile/file_table.hpp"

namespace veskar::textfile {
namespace {

using testing::RecordingHostFiles;

enum class Opened { done, refused };

// The open with its `fail_at`th allocation failing (none when it takes fewer).
Opened open_with_failing(FileTable& files, bool for_writing, long fail_at) {
  testing::fail_one_allocation_after(fail_at);
  try {
    if (for_writing) {
      files.open_for_writing("OUT.CFG", 2);
    } else {
      files.open_for_reading("OUT.CFG", 2);
    }
    testing::allocations_succeed();
    return Opened::done;
  } catch (const std::bad_alloc&) {
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.code(), FailureCode::out_of_memory);
  }
  testing::allocations_succeed();
  return Opened::refused;
}

TEST(OpenWithoutMemory, LeavesNoHandleNoNewFileAndTheOldFileAsItWas) {
  struct Case {
    const char* name;
    bool exists;
    bool for_writing;
  };
  for (const Case c :
       {Case{"an existing file to read", true, false},
        Case{"an existing file to write", true, true}, Case{"a new file to write", false, true}}) {
    SCOPED_TRACE(c.name);
    bool done = false;
    for (long fail_at = 0; !done; ++fail_at) {
      SCOPED_TRACE(fail_at);
      RecordingHostFiles host;
      host.recording = false;  // the record of the calls takes memory of its own
      if (c.exists) host.add_file("/home/sysop/OUT.CFG", "old");
      {
        FileTable files(host, {});
        done = open_with_failing(files, c.for_writing, fail_at) == Opened::done;
        files.close_all(RunEnd::cut_short);
      }
      EXPECT_EQ(host.open_handles(), 0u);
      for (const auto& [path, file] : host.files) {
        EXPECT_EQ(path.find(".veskar-unfinished"), std::string::npos) << path;
      }
      if (c.exists) {
        EXPECT_EQ(host.bytes_of("/home/sysop/OUT.CFG"), "old");
      }
    }
  }
}

}  // namespace
}  // namespace veskar::textfile
