// A file opened for writing must be none of the files the program reads for itself between its
// opens (a name kept from writing: the keyword map) or holds apart from its numbered files (its
// standard input). Such a target is refused with "File already open" before anything is written.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "support/recording_host_files.hpp"
#include "textfile/file_table.hpp"
#include "textfile_support.hpp"

namespace veskar::textfile {
namespace {

using testing::failure_of;
using testing::RecordingHostFiles;
using Op = RecordingHostFiles::Op;

constexpr std::string_view kMap = "1\r\naddress\r\nAddress\r\n";

struct GuardCase {
  std::string map_path;  // where the map lies on the host; empty: nowhere
  std::string_view target;
  FailureCode failure;  // none: an ordinary target, written
};

TEST(WriteGuard, TheKeptFileIsNoTargetHoweverItIsNamed) {
  const std::vector<GuardCase> cases = {
      {"/home/sysop/veskar.dat", "veskar.dat", FailureCode::file_already_open},
      {"/home/sysop/veskar.dat", "VESKAR.DAT", FailureCode::file_already_open},
      {"/home/sysop/veskar.dat", ".\\veskar.dat", FailureCode::file_already_open},
      {"/home/sysop/veskar.dat", "\\home\\sysop\\veskar.dat", FailureCode::file_already_open},
      // Found without regard to case, as the map itself is when it is opened.
      {"/home/sysop/VESKAR.DAT", "veskar.dat", FailureCode::file_already_open},
      // Another file of that name, another file in that directory, no map at all.
      {"/home/sysop/veskar.dat", "SUB\\veskar.dat", FailureCode::none},
      {"/home/sysop/veskar.dat", "OTHER.DAT", FailureCode::none},
      {"", "veskar.dat", FailureCode::none},
  };
  for (const GuardCase& c : cases) {
    SCOPED_TRACE(std::string(c.target) + " with the map at " + c.map_path);
    RecordingHostFiles host;
    host.add_directory("/home/sysop/SUB");
    if (!c.map_path.empty()) host.add_file(c.map_path, std::string(kMap));
    FileTable files(host, {});
    files.keep_from_writing("veskar.dat");
    EXPECT_EQ(failure_of([&] {
                files.open_for_writing(c.target, 2);
                files.write_line(2, "x");
                files.close(2);
              }),
              c.failure);
    if (!c.map_path.empty()) {
      EXPECT_EQ(host.files.at(c.map_path).bytes, kMap);
    }
    if (c.failure != FailureCode::none) {
      EXPECT_TRUE(host.calls_of(Op::cut).empty());
      EXPECT_TRUE(host.calls_of(Op::write).empty());
      EXPECT_EQ(host.open_handles(), 0u);
    }
  }
}

TEST(WriteGuard, AFileTheProgramHoldsIsNoTarget) {
  RecordingHostFiles host;
  host.add_file("/home/sysop/ANS.TXT", "1\r SRC.CFG\rANS.TXT\r");
  host.held.insert("/home/sysop/ANS.TXT");
  FileTable files(host, {});
  EXPECT_EQ(failure_of([&] { files.open_for_writing("ans.txt", 2); }),
            FailureCode::file_already_open);
  EXPECT_EQ(host.files.at("/home/sysop/ANS.TXT").bytes, "1\r SRC.CFG\rANS.TXT\r");
  EXPECT_EQ(host.open_handles(), 0u);
  // The number stays free, and any other file is a target as before.
  EXPECT_EQ(failure_of([&] { files.open_for_writing("OUT.CFG", 2); }), FailureCode::none);
}

}  // namespace
}  // namespace veskar::textfile
