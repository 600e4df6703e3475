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

  host_.makes_replacements = true;
  files_.open_for_writing("OUT.CFG", kTargetFile);
  host_.replace_error = HostError::io_error;
  FailureNotes notes;
  notes.code = failure_of([&] { files_.close(kTargetFile); });
  notes.file = files_.failure();
  notes.unchanged = files_.unchanged_files();
  EXPECT_EQ(failure_words(notes, host_),
            "veskar: /home/sysop/OUT.CFG: the disk or the device failed (putting the file written "
            "for it in its place); the target (/home/sysop/OUT.CFG) was left as it was\n");
}

// After any failure, each file to write that was there and that the end left as it was is
// named, with the lines written for it that never reached it.
TEST_F(FailureWords, TheFilesLeftAsTheyWereAreNamedWithTheLinesNotWritten) {
  host_.add_file("/home/sysop/OUT.CFG", "old");
  host_.add_file("/home/sysop/LEFT.TXT", "old");
  files_.open_for_writing("OUT.CFG", kTargetFile);
  files_.open_for_writing("LEFT.TXT", kUnmatchedFile);
  files_.open_for_writing("NEW.CFG", 5);
  files_.write_line(kTargetFile, "Address 1");
  files_.write_line(kTargetFile, "Sysop Me");
  files_.write_line(kUnmatchedFile, "Baud 1");
  files_.write_line(5, "kept");
  files_.close_all(textfile::RunEnd::cut_short);
  FailureNotes notes;
  notes.code = FailureCode::input_past_end_of_file;
  notes.unchanged = files_.unchanged_files();
  EXPECT_EQ(failure_words(notes, host_),
            "veskar: Input past end of file; the target (/home/sysop/OUT.CFG) was left as it was, "
            "2 lines not written; the --unmatched file (/home/sysop/LEFT.TXT) was left as it "
            "was, 1 line not written\n");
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
