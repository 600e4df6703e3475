// The failure record is filled with memory exhausted: every allocation made to fail from the
// moment a failure comes, the table records its part, the pass's note records the entry's, and
// the line said afterwards tells them. In a binary of its own, as it replaces operator new.
#include "converter/failure_record.hpp"

#include <gtest/gtest.h>

#include <new>
#include <string>

#include "converter/map_cycle.hpp"
#include "explain/failure_line.hpp"
#include "support/failing_allocations.hpp"
#include "support/failure_of.hpp"
#include "support/recording_host_files.hpp"
#include "textfile/file_table.hpp"

namespace veskar::explain {
namespace {

using converter::EntryKind;
using converter::FailureRecord;
using converter::kMapFile;
using converter::kSourceFile;
using testing::failure_of;

// No allocation from here until the scope ends.
struct NoMemory {
  NoMemory() { testing::fail_every_allocation(); }
  ~NoMemory() { testing::allocations_succeed(); }
};

class FailureRecordWithoutMemory : public ::testing::Test {
 protected:
  void SetUp() override {
    host_.add_file("/home/sysop/SRC.CFG", "Address 1\r\nPort %PORT%\r\n");
    host_.add_file("/home/sysop/veskar.dat", "0\r\nport\r\nPort\r\n");
    record_.source.assign("SRC.CFG");  // as the run notes it
    files_.open_for_reading("SRC.CFG", kSourceFile);
    files_.read_line(kSourceFile);
    files_.read_line(kSourceFile);
    host_.recording = false;  // the record of the host's calls takes memory of its own
  }

  testing::RecordingHostFiles host_;
  FailureRecord record_;
  textfile::FileTable files_{host_, {}, record_.file};
};

TEST_F(FailureRecordWithoutMemory, AnEntrysFailureIsRecorded) {
  files_.open_for_reading("veskar.dat", kMapFile);
  const Failure raised(FailureCode::type_mismatch, {});
  {
    const NoMemory none;
    note_entry_failure(record_, files_, raised, {EntryKind::numeric, "port", 0}, "Port %PORT%");
    record_.settle(raised.code());
  }
  EXPECT_EQ(record_.code(), FailureCode::type_mismatch);
  EXPECT_EQ(record_.file.line, 2u);
  EXPECT_EQ(record_.entry.keyword.view(), "port");
  EXPECT_EQ(record_.entry.rest.view(), " %PORT%");
  EXPECT_EQ(record_.entry.map_path.view(), "/home/sysop/veskar.dat");
  EXPECT_EQ(failure_line(record_, host_),
            "veskar: SRC.CFG:2: Type mismatch: the numeric entry \"port\" (veskar.dat:1) reads \" "
            "%PORT%\" as a number and cannot; make that entry kind 1; see 'veskar --check "
            "SRC.CFG'\n");
}

TEST_F(FailureRecordWithoutMemory, AFailureOfTheTableIsRecorded) {
  FailureCode raised;
  {
    const NoMemory none;
    raised = failure_of([&] { files_.read_line(kSourceFile); });
    record_.settle(raised);
  }
  EXPECT_EQ(raised, FailureCode::input_past_end_of_file);
  EXPECT_EQ(record_.file.cause, textfile::FileCause::past_end);
  EXPECT_EQ(record_.file.line, 3u);
  EXPECT_EQ(failure_line(record_, host_),
            "veskar: SRC.CFG:3: a read went past the end of the file; see 'veskar --check "
            "SRC.CFG'\n");
}

}  // namespace
}  // namespace veskar::explain
