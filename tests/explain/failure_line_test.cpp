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

  // Written in place: no new file can be made beside it.
  host_.makes_replacements = false;
  files_.open_for_writing("OUT.CFG", kTargetFile);
  host_.close_error = HostError::io_error;
  EXPECT_EQ(line_for([&] { files_.close(kTargetFile); }),
            "veskar: OUT.CFG: the disk or the device failed (closing it)\n");

  host_.close_error = HostError::none;
  host_.makes_replacements = true;
  host_.add_file("/home/sysop/OLD.CFG", "old");
  files_.open_for_writing("OLD.CFG", kTargetFile);
  host_.replace_error = HostError::io_error;
  const std::string line = line_for([&] { files_.close(kTargetFile); });
  EXPECT_EQ(with_files_left(line, files_.unchanged_files(), host_),
            "veskar: OLD.CFG: the disk or the device failed (putting the file written for it in "
            "its place); the target (OLD.CFG) was left as it was\n");
}

// After any failure, each file to write that was there and that the end left as it was is
// named, with the lines written for it that never reached it.
TEST_F(FailureLine, TheFilesLeftAsTheyWereAreNamedWithTheLinesNotWritten) {
  host_.add_file("/home/sysop/OUT.CFG", "old");
  host_.add_file("/home/sysop/LEFT.TXT", "old");
  files_.open_for_writing("OUT.CFG", kTargetFile);
  files_.open_for_writing("LEFT.TXT", converter::kUnmatchedFile);
  files_.open_for_writing("NEW.CFG", 5);
  files_.write_line(kTargetFile, "Address 1");
  files_.write_line(kTargetFile, "Sysop Me");
  files_.write_line(converter::kUnmatchedFile, "Baud 1");
  files_.write_line(5, "kept");
  files_.close_all(textfile::RunEnd::cut_short);
  record_.settle(FailureCode::input_past_end_of_file);
  EXPECT_EQ(with_files_left(failure_line(record_, host_), files_.unchanged_files(), host_),
            "veskar: Input past end of file; the target (OUT.CFG) was left as it was, 2 lines not "
            "written; the --unmatched file (LEFT.TXT) was left as it was, 1 line not written\n");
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
