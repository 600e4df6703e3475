// Faults made for real on a Windows host: another program's open that denies sharing, a file
// marked read-only, a directory, a missing directory, the null device, an answers file on
// standard input.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/host_files.hpp"
#include "platform/windows/win32.hpp"
#include "textfile/file_table.hpp"
#include "textfile_support.hpp"

namespace veskar::textfile {
namespace {

using testing::failure_of;

class WindowsFaults : public testing::ScratchDirectoryTest {
 protected:
  // The file opened as another program would hold it: with `share` the opens it allows.
  HANDLE hold(const std::string& name, DWORD access, DWORD share) {
    const HANDLE handle = ::CreateFileW((dir_ / name).wstring().c_str(), access, share, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(handle, INVALID_HANDLE_VALUE);
    return handle;
  }

  std::unique_ptr<platform::HostFiles> host_ = platform::open_host_files();
};

// DOS with SHARE loaded refuses an open that another program's sharing mode denies.
TEST_F(WindowsFaults, SharingViolationIsPermissionDenied) {
  testing::write_host_file(dir_ / "held.cfg", "line\r\n");
  FileTable files(*host_, {});
  {
    const HANDLE reader = hold("held.cfg", GENERIC_READ, FILE_SHARE_READ);
    files.open_for_reading("held.cfg", 1);  // reading beside a reader is allowed
    EXPECT_EQ(files.read_line(1), "line");
    files.close(1);
    EXPECT_EQ(failure_of([&] { files.open_for_writing("held.cfg", 2); }),
              FailureCode::permission_denied);
    ::CloseHandle(reader);
  }
  {
    const HANDLE owner = hold("held.cfg", GENERIC_READ | GENERIC_WRITE, 0);
    EXPECT_EQ(failure_of([&] { files.open_for_reading("held.cfg", 1); }),
              FailureCode::permission_denied);
    ::CloseHandle(owner);
  }
  EXPECT_EQ(testing::read_host_file(dir_ / "held.cfg"), "line\r\n");
}

// A target the program writes can be read by another program meanwhile, and a source it reads
// can be written: only the program's own guard refuses the same file.
TEST_F(WindowsFaults, TheProgramsOwnOpensLeaveOthersIn) {
  testing::write_host_file(dir_ / "src.cfg", "line\r\n");
  FileTable files(*host_, {});
  files.open_for_reading("src.cfg", 1);
  files.open_for_writing("out.cfg", 2);
  ::CloseHandle(hold("src.cfg", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE));
  ::CloseHandle(hold("out.cfg", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE));
  files.close_all();
}

TEST_F(WindowsFaults, ReadOnlyFileIsAnAccessErrorAndStaysWhole) {
  testing::write_host_file(dir_ / "locked.cfg", "keep\r\n");
  const std::wstring path = (dir_ / "locked.cfg").wstring();
  ASSERT_TRUE(::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
  // Wine keeps the mark in the file's permissions, which do not hold for root.
  if (const HANDLE writer = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
      writer != INVALID_HANDLE_VALUE) {
    ::CloseHandle(writer);
    ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    GTEST_SKIP() << "this host writes a file marked read-only (wine run by root)";
  }
  FileTable files(*host_, {});
  EXPECT_EQ(failure_of([&] { files.open_for_writing("locked.cfg", 2); }),
            FailureCode::path_file_access_error);
  files.open_for_reading("locked.cfg", 1);
  EXPECT_EQ(files.read_line(1), "keep");
  files.close_all();
  ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(testing::read_host_file(dir_ / "locked.cfg"), "keep\r\n");
}

TEST_F(WindowsFaults, MissingThingsAndDirectories) {
  std::filesystem::create_directory(dir_ / "sub");
  FileTable files(*host_, {});
  EXPECT_EQ(failure_of([&] { files.open_for_reading("nosuch.cfg", 1); }),
            FailureCode::file_not_found);
  EXPECT_EQ(failure_of([&] { files.open_for_reading("nodir\\x.cfg", 1); }),
            FailureCode::path_not_found);
  EXPECT_EQ(failure_of([&] { files.open_for_writing("nodir\\x.cfg", 2); }),
            FailureCode::path_not_found);
  EXPECT_EQ(failure_of([&] { files.open_for_reading("sub", 1); }),
            FailureCode::path_file_access_error);
  EXPECT_EQ(failure_of([&] { files.open_for_writing("sub", 2); }),
            FailureCode::path_file_access_error);
}

// NUL is the null device in every directory, as on DOS: written, it keeps nothing; read, it is
// at its end at once.
TEST_F(WindowsFaults, NulIsTheNullDevice) {
  FileTable files(*host_, {});
  files.open_for_writing("NUL", 2);
  files.write_line(2, "gone");
  files.open_for_reading("sub\\..\\nul", 1);
  EXPECT_TRUE(files.at_end(1));
  files.close_all();
  EXPECT_FALSE(std::filesystem::exists(dir_ / "NUL.txt"));
}

// An answers file on standard input is read while the program runs: no target may empty it.
TEST_F(WindowsFaults, StandardInputFileIsNoTarget) {
  testing::write_host_file(dir_ / "answers.txt", "1\r");
  const HANDLE answers = hold("answers.txt", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
  const HANDLE before = ::GetStdHandle(STD_INPUT_HANDLE);
  ASSERT_TRUE(::SetStdHandle(STD_INPUT_HANDLE, answers));
  FileTable files(*host_, {});
  EXPECT_EQ(failure_of([&] { files.open_for_writing("ANSWERS.TXT", 2); }),
            FailureCode::file_already_open);
  files.open_for_writing("other.txt", 3);
  files.close_all();
  ::SetStdHandle(STD_INPUT_HANDLE, before);
  ::CloseHandle(answers);
  EXPECT_EQ(testing::read_host_file(dir_ / "answers.txt"), "1\r");
}

// An existing target is written into a new file beside it, put in its place by a rename at the
// normal end, with the old file's hidden mark; after a run cut short the old file is as it was.
// One that another program holds without letting it be deleted is written in place, as on DOS.
TEST_F(WindowsFaults, AnExistingTargetIsReplacedAtTheNormalEndOnly) {
  struct Case {
    const char* name;
    RunEnd end;
    bool held;
    std::string after;
  };
  const std::vector<Case> cases = {
      {"normal end", RunEnd::normal, false, "new\r\n"},
      {"cut short", RunEnd::cut_short, false, "old\r\n"},
      {"held by another program, cut short", RunEnd::cut_short, true, "new\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::write_host_file(dir_ / "out.cfg", "old\r\n");
    const std::wstring path = (dir_ / "out.cfg").wstring();
    ASSERT_TRUE(::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_HIDDEN));
    const HANDLE other =
        c.held ? hold("out.cfg", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE) : nullptr;
    FileTable files(*host_, {});
    files.open_for_writing("out.cfg", 2);
    files.write_line(2, "new");
    files.close_all(c.end);
    if (other) ::CloseHandle(other);
    EXPECT_EQ(testing::read_host_file(dir_ / "out.cfg"), c.after);
    EXPECT_NE(::GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
      EXPECT_EQ(entry.path().filename().string().find("veskar-unfinished"), std::string::npos);
    }
    ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  }
}

}  // namespace
}  // namespace veskar::textfile
