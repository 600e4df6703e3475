// A file opened for writing must be none of the files the program reads for itself between its
// opens (a name protected from writing: the keyword map) or holds apart from its numbered files
// (its standard input). Such a target is refused with "File already open" before anything is
// written.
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
    files.protect_from_writing("veskar.dat");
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

struct TogetherCase {
  const char* name;
  std::string_view first;
  std::string_view second;
  int refused;  // which of the two is refused: 1 or 2
  FailureCode failure;
};

// Files opened for writing together are each checked as an open checks them, the guard included
// and each also against the one before it, before any is opened: whichever is refused, none is
// opened or created, and the failure names the refused file's own step.
TEST(WriteGuard, FilesOpenedTogetherAreAllCheckedBeforeAnyIsOpened) {
  const std::vector<TogetherCase> cases = {
      {"the second is the source", "NEW.TXT", "src.cfg", 2, FailureCode::file_already_open},
      {"the second is the first", "NEW.TXT", ".\\new.txt", 2, FailureCode::file_already_open},
      {"the second is the first's other link", "OLD.TXT", "LINK.TXT", 2,
       FailureCode::file_already_open},
      {"the second is protected from writing", "NEW.TXT", "veskar.dat", 2,
       FailureCode::file_already_open},
      {"the second is held by the program", "NEW.TXT", "ANS.TXT", 2,
       FailureCode::file_already_open},
      {"the second breaks a name rule", "NEW.TXT", "A*.TXT", 2, FailureCode::bad_file_name},
      {"the first is the source", "SRC.CFG", "NEW.TXT", 1, FailureCode::file_already_open},
      {"the first breaks a name rule before the second is refused", "A*.TXT", "SRC.CFG", 1,
       FailureCode::bad_file_name},
  };
  for (const TogetherCase& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingHostFiles host;
    host.add_file("/home/sysop/SRC.CFG", "source\r\n");
    host.add_file("/home/sysop/veskar.dat", std::string(kMap));
    host.add_file("/home/sysop/ANS.TXT", "answers");
    host.held.insert("/home/sysop/ANS.TXT");
    host.add_file("/home/sysop/OLD.TXT", "old");
    host.add_file("/home/sysop/LINK.TXT", "old").inode = host.files.at("/home/sysop/OLD.TXT").inode;
    FileTable files(host, {});
    files.open_for_reading("SRC.CFG", 1);
    files.protect_from_writing("veskar.dat");
    const WritingOpen first(c.first, 2);
    const WritingOpen second(c.second, 4);
    const std::vector<WritingOpen> opens = {first, second};
    host.calls.clear();
    try {
      files.open_for_writing(opens);
      ADD_FAILURE() << "nothing was refused";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.code(), c.failure);
      EXPECT_EQ(failure.where(), FailureLocation::from(opens[c.refused - 1].where));
    }
    EXPECT_TRUE(host.calls_of(Op::create).empty());
    EXPECT_TRUE(host.calls_of(Op::open_existing).empty());
    EXPECT_EQ(host.open_handles(), 1u);
    EXPECT_FALSE(host.files.contains("/home/sysop/NEW.TXT"));
    EXPECT_EQ(host.files.at("/home/sysop/OLD.TXT").bytes, "old");
    EXPECT_EQ(failure_of([&] { files.write_line(2, "x"); }), FailureCode::bad_file_name_or_number);
  }
}

TEST(WriteGuard, FilesThatPassTheGuardTogetherAreOpenedInTheirOrder) {
  RecordingHostFiles host;
  host.add_file("/home/sysop/OLD.TXT", "old");
  FileTable files(host, {});
  const std::vector<WritingOpen> opens = {WritingOpen("OLD.TXT", 4), WritingOpen("NEW.TXT", 2),
                                          WritingOpen("SCRN:", 5)};
  files.open_for_writing(opens);
  files.write_line(2, "new");
  files.close_all();
  EXPECT_EQ(host.files.at("/home/sysop/OLD.TXT").bytes, "");
  EXPECT_EQ(host.files.at("/home/sysop/NEW.TXT").bytes, "new\r\n");
  const auto creates = host.calls_of(Op::create);
  ASSERT_EQ(creates.size(), 1u);
  EXPECT_EQ(creates[0].path, "/home/sysop/NEW.TXT");
}

}  // namespace
}  // namespace veskar::textfile
