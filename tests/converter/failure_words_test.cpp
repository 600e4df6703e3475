// The line after a failure for the refusals of the host that a whole run cannot be made to meet
// here (a read, a write, a close that fails), and for a failure nothing recorded: the host's
// category in words where the host has none, the step, the file's host path.
#include "converter/failure_words.hpp"

#include <gtest/gtest.h>

#include <string>

#include "converter/pass_rules.hpp"
#include "support/failure_of.hpp"
#include "support/recording_host_files.hpp"
#include "textfile/file_table.hpp"

namespace veskar::converter {
namespace {

using platform::HostError;
using testing::failure_of;
using testing::RecordingHostFiles;

class FailureWords : public ::testing::Test {
 protected:
  // The words for the failure the action raises on the table.
  template <class Action>
  std::string words_for(Action&& action) {
    FailureNotes notes;
    notes.code = failure_of(action);
    EXPECT_NE(notes.code, FailureCode::none);
    notes.file = files_.failure();
    return failure_words(notes, host_);
  }

  RecordingHostFiles host_;
  textfile::FileTable files_{host_, {}};
};

TEST_F(FailureWords, HostRefusalsOfAnOpenFileNameItsHostPathAndStep) {
  host_.add_file("/home/sysop/SRC.CFG", "Address 1\r\n");
  files_.open_for_reading("\\home\\sysop\\SRC.CFG", kSourceFile);
  host_.read_error = HostError::io_error;
  EXPECT_EQ(words_for([&] { files_.read_line(kSourceFile); }),
            "veskar: /home/sysop/SRC.CFG: the disk or the device failed (reading it)\n");

  files_.open_for_writing("OUT.CFG", kTargetFile);
  files_.write_line(kTargetFile, "Address 1");
  host_.space_left = 0;
  EXPECT_EQ(words_for([&] { files_.close(kTargetFile); }),
            "veskar: /home/sysop/OUT.CFG: the disk is full (writing it)\n");

  // Written in place: no new file can be made beside it.
  host_.makes_replacements = false;
  files_.open_for_writing("OUT.CFG", kTargetFile);
  host_.close_error = HostError::io_error;
  EXPECT_EQ(words_for([&] { files_.close(kTargetFile); }),
            "veskar: /home/sysop/OUT.CFG: the disk or the device failed (closing it)\n");
}

TEST(FailureWordsAlone, AFailureThatNothingRecordedIsNamed) {
  RecordingHostFiles host;
  FailureNotes notes;
  notes.code = FailureCode::out_of_memory;
  EXPECT_EQ(failure_words(notes, host), "veskar: memory ran out\n");
  notes.code = FailureCode::input_past_end_of_file;
  notes.run.question = Question::source;
  EXPECT_EQ(failure_words(notes, host),
            "veskar: standard input: the answers ran out at the question for the source's path (an "
            "answer ends with a CR; an LF does not end it)\n");
}

}  // namespace
}  // namespace veskar::converter
