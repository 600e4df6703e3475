// The line after a failure for the refusals of the host that a whole run cannot be made to meet
// here (a read, a write, a close that fails), and for a failure nothing recorded: the host's
// category in words where the host has none, the step, the file named as the check names it.
#include "explain/failure_line.hpp"

#include <gtest/gtest.h>

#include <string>

#include "converter/failure_record.hpp"
#include "converter/pass_rules.hpp"
#include "support/failure_of.hpp"
#include "support/recording_host_files.hpp"
#include "textfile/file_table.hpp"

namespace veskar::explain {
namespace {

using converter::FailureRecord;
using converter::kSourceFile;
using converter::kTargetFile;
using converter::Question;
using platform::HostError;
using testing::failure_of;
using testing::RecordingHostFiles;

class FailureLine : public ::testing::Test {
 protected:
  // The line for the failure the action raises on the table.
  template <class Action>
  std::string line_for(Action&& action) {
    const FailureCode code = failure_of(action);
    EXPECT_NE(code, FailureCode::none);
    record_.settle(code);
    return failure_line(record_, host_);
  }

  RecordingHostFiles host_;
  FailureRecord record_;
  textfile::FileTable files_{host_, {}, record_.file};
};

TEST_F(FailureLine, HostRefusalsOfAnOpenFileNameItAndItsStep) {
  host_.add_file("/home/sysop/SRC.CFG", "Address 1\r\n");
  files_.open_for_reading("\\home\\sysop\\SRC.CFG", kSourceFile);
  host_.read_error = HostError::io_error;
  // Below the working directory: named from it, as the check names it.
  EXPECT_EQ(line_for([&] { files_.read_line(kSourceFile); }),
            "veskar: SRC.CFG: the disk or the device failed (reading it)\n");

  files_.open_for_writing("\\OUT.CFG", kTargetFile);
  files_.write_line(kTargetFile, "Address 1");
  host_.space_left = 0;
  // Elsewhere: whole.
  EXPECT_EQ(line_for([&] { files_.close(kTargetFile); }),
            "veskar: /OUT.CFG: the disk is full (writing it)\n");

  files_.open_for_writing("OUT.CFG", kTargetFile);
  host_.close_error = HostError::io_error;
  EXPECT_EQ(line_for([&] { files_.close(kTargetFile); }),
            "veskar: OUT.CFG: the disk or the device failed (closing it)\n");
}

TEST_F(FailureLine, AFailureThatNothingRecordedIsNamed) {
  record_.settle(FailureCode::out_of_memory);
  EXPECT_EQ(failure_line(record_, host_), "veskar: memory ran out\n");
  record_.question = Question::source;
  record_.settle(FailureCode::input_past_end_of_file);
  EXPECT_EQ(failure_line(record_, host_),
            "veskar: standard input: the answers ran out at the question for the source's path (an "
            "answer ends with a CR; an LF does not end it)\n");
}

// The record tells of the failure that came: what it held of another one is not said.
TEST_F(FailureLine, ARecordOfAnotherFailureIsNotSaid) {
  EXPECT_EQ(failure_of([&] { files_.open_for_reading("NONE.CFG", kSourceFile); }),
            FailureCode::file_not_found);
  record_.settle(FailureCode::out_of_memory);
  EXPECT_EQ(failure_line(record_, host_), "veskar: memory ran out\n");
}

}  // namespace
}  // namespace veskar::explain
