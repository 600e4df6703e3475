// Faults made for real on this machine: a full filesystem, a read-only filesystem, a read-only
// file, a missing directory, a device that is always full. The filesystem cases mount a small
// tmpfs and need root; without it they are skipped with a message.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/posix/file_calls.hpp"
#include "platform/signals.hpp"
#include "textfile/file_table.hpp"
#include "textfile_support.hpp"

namespace veskar::textfile {
namespace {

using testing::failure_of;

class HostFaults : public testing::ScratchDirectoryTest {
 protected:
  void TearDown() override {
    if (mounted_) ::umount2(mount_point_.c_str(), MNT_DETACH);
    testing::ScratchDirectoryTest::TearDown();
  }

  // A tmpfs of two pages at dir_/small; false (and the test skips) when this cannot be done.
  bool mount_small_filesystem() {
    mount_point_ = (dir_ / "small").string();
    std::filesystem::create_directory(mount_point_);
    if (::geteuid() != 0) return false;
    mounted_ = ::mount("veskar-test", mount_point_.c_str(), "tmpfs", 0, "size=8k") == 0;
    return mounted_;
  }

  bool make_read_only() {
    // The type is ignored by a remount; naming it keeps memory checkers from reading nothing.
    return ::mount("veskar-test", mount_point_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY,
                   "size=8k") == 0;
  }

  platform::PosixHostFiles host_;
  std::string mount_point_;
  bool mounted_ = false;
};

TEST_F(HostFaults, FullDiskRaisesDiskFullAndKeepsWhatWasFlushed) {
  if (!mount_small_filesystem()) GTEST_SKIP() << "mounting a tmpfs needs root";
  FileTable files(host_, {});
  files.open_for_writing("small\\out.cfg", 2);
  std::string written;
  FailureCode got = FailureCode::none;
  for (int i = 0; i < 1000 && got == FailureCode::none; ++i) {
    const std::string line = "line " + std::to_string(i) + std::string(90, '.');
    got = failure_of([&] { files.write_line(2, line); });
    written += line + "\r\n";
  }
  ASSERT_EQ(got, FailureCode::disk_full);
  const std::string kept = testing::read_host_file(mount_point_ + "/out.cfg");
  EXPECT_GE(kept.size(), 512u);
  EXPECT_EQ(kept.size() % 512, 0u) << "whole buffers reached the disk";
  EXPECT_EQ(kept, written.substr(0, kept.size()));
  EXPECT_EQ(failure_of([&] { files.close_all(); }), FailureCode::none) << "already released";
}

TEST_F(HostFaults, ReadOnlyFilesystemIsTheWriteProtectedDisk) {
  if (!mount_small_filesystem()) GTEST_SKIP() << "mounting a tmpfs needs root";
  testing::write_host_file(mount_point_ + "/old.cfg", "old\r\n");
  if (!make_read_only()) GTEST_SKIP() << "this kernel refused to remount the tmpfs read-only";
  FileTable files(host_, {});
  EXPECT_EQ(failure_of([&] { files.open_for_writing("small\\old.cfg", 2); }),
            FailureCode::permission_denied);
  EXPECT_EQ(failure_of([&] { files.open_for_writing("small\\new.cfg", 2); }),
            FailureCode::permission_denied);
  files.open_for_reading("small\\old.cfg", 1);
  EXPECT_EQ(files.read_line(1), "old");
}

// Root ignores permission bits, so a read-only file is tried by a child that has given up
// root, as a user would meet it.
TEST_F(HostFaults, ReadOnlyFileRaisesAccessError) {
  const std::string path = (dir_ / "locked.cfg").string();
  testing::write_host_file(path, "keep\r\n");
  ::chmod(path.c_str(), 0444);
  ::chmod(dir_.c_str(), 0755);
  auto attempt = [&] {
    FileTable files(host_, {});
    return failure_of([&] { files.open_for_writing(path, 2); });
  };
  if (::geteuid() != 0) {
    EXPECT_EQ(attempt(), FailureCode::path_file_access_error);
  } else {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      constexpr uid_t kNobody = 65534;
      if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(1);
      ::_exit(static_cast<int>(attempt()));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_NE(WEXITSTATUS(status), 1) << "the child could not give up root";
    EXPECT_EQ(WEXITSTATUS(status), static_cast<int>(FailureCode::path_file_access_error));
  }
  EXPECT_EQ(testing::read_host_file(path), "keep\r\n");
}

TEST_F(HostFaults, MissingDirectoryRaisesPathNotFound) {
  FileTable files(host_, {});
  EXPECT_EQ(failure_of([&] { files.open_for_writing("nosuch\\out.cfg", 2); }),
            FailureCode::path_not_found);
  EXPECT_EQ(failure_of([&] { files.open_for_reading("nosuch\\in.cfg", 1); }),
            FailureCode::path_not_found);
  testing::write_host_file(dir_ / "plain", "");
  EXPECT_EQ(failure_of([&] { files.open_for_writing("plain\\out.cfg", 2); }),
            FailureCode::path_not_found);
  EXPECT_EQ(failure_of([&] { files.open_for_reading("missing.cfg", 1); }),
            FailureCode::file_not_found);
}

TEST_F(HostFaults, AlwaysFullDeviceRaisesDeviceError) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "this host has no /dev/full";
  for (const char* spelling : {"/dev/full", "\\DEV\\FULL"}) {
    SCOPED_TRACE(spelling);
    FileTable files(host_, {});
    files.open_for_writing(spelling, 2);
    EXPECT_EQ(failure_of([&] { files.write_line(2, "x"); }), FailureCode::device_io_error);
    EXPECT_EQ(failure_of([&] { files.close_all(); }), FailureCode::none);
  }
}

TEST_F(HostFaults, NullDeviceIsReadAndWrittenRaw) {
  FileTable files(host_, {});
  files.open_for_reading("/dev/null", 1);
  EXPECT_TRUE(files.at_end(1));
  // The same spelling is the same canonical path, device or not; another spelling of a device
  // is no file to protect.
  EXPECT_EQ(failure_of([&] { files.open_for_writing("/dev/null", 2); }),
            FailureCode::file_already_open);
  files.open_for_writing("\\DEV\\NULL", 2);
  EXPECT_EQ(failure_of([&] { files.open_for_writing("\\dev\\null", 3); }),
            FailureCode::file_already_open);  // capitals are raised: the same canonical path
  files.open_for_writing("\\dev/null", 3);
  files.write_line(2, "gone");
  files.close_all();
}

// The target is opened before any line exists for it. An existing one is written into a new file
// beside it, which takes its place at the normal end, even when no line was written; a run cut
// short by a failure or a termination leaves it as it was, and leaves no new file behind. A link
// is written through (it stays a link, the file it names replaced), the mode is kept; a file with
// another hard link is written in place, as on DOS, and so is a file new to the run: they keep
// the lines written.
TEST_F(HostFaults, AnExistingTargetIsReplacedWholeAtTheNormalEndOnly) {
  namespace fs = std::filesystem;
  testing::write_host_file(dir_ / "src.cfg", "only\r\n");
  fs::create_directory(dir_ / "real");
  enum class Kind { plain, link, hard_link, created };
  struct Case {
    Kind kind;
    RunEnd end;
    bool line_written;
    std::string after;
  };
  const std::string old = "old contents\r\n";
  const std::vector<Case> cases = {
      {Kind::plain, RunEnd::normal, false, ""},
      {Kind::plain, RunEnd::normal, true, "new\r\n"},
      {Kind::plain, RunEnd::cut_short, false, old},
      {Kind::plain, RunEnd::cut_short, true, old},
      {Kind::link, RunEnd::normal, true, "new\r\n"},
      {Kind::link, RunEnd::cut_short, true, old},
      {Kind::hard_link, RunEnd::normal, true, "new\r\n"},
      {Kind::hard_link, RunEnd::cut_short, true, "new\r\n"},
      {Kind::created, RunEnd::cut_short, false, ""},
      {Kind::created, RunEnd::cut_short, true, "new\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.kind)) +
                 (c.end == RunEnd::normal ? ", normal end" : ", cut short") +
                 (c.line_written ? ", a line" : ""));
    for (const char* name : {"old.cfg", "real/file.cfg", "other.cfg"}) fs::remove(dir_ / name);
    // The file that old.cfg names, whichever way.
    const fs::path file = c.kind == Kind::link ? dir_ / "real" / "file.cfg" : dir_ / "old.cfg";
    if (c.kind != Kind::created) {
      testing::write_host_file(file, old);
      fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    }
    if (c.kind == Kind::link) fs::create_symlink("real/file.cfg", dir_ / "old.cfg");
    if (c.kind == Kind::hard_link) fs::create_hard_link(file, dir_ / "other.cfg");
    struct stat before {};
    ::stat(file.c_str(), &before);
    FileTable files(host_, {});
    files.open_for_reading("src.cfg", 1);
    files.open_for_writing("old.cfg", 2);
    if (c.kind != Kind::created) {
      EXPECT_EQ(testing::read_host_file(file), old) << "kept while the run goes on";
    }
    if (c.line_written) files.write_line(2, "new");
    (void)files.read_line(1);
    files.close_all(c.end);
    EXPECT_EQ(testing::read_host_file(file), c.after);
    struct stat after {};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    if (c.kind == Kind::link) {
      EXPECT_TRUE(fs::is_symlink(dir_ / "old.cfg"));
    }
    if (c.kind == Kind::hard_link) {
      EXPECT_EQ(testing::read_host_file(dir_ / "other.cfg"), c.after);
      EXPECT_EQ(after.st_ino, before.st_ino) << "written in place";
    } else if (c.kind != Kind::created) {
      EXPECT_EQ(after.st_mode & 07777, 0640u);
      EXPECT_EQ(after.st_ino != before.st_ino, c.end == RunEnd::normal) << "replaced";
    }
    for (const fs::path& folder : {dir_, dir_ / "real"}) {
      for (const auto& entry : fs::directory_iterator(folder)) {
        EXPECT_EQ(entry.path().filename().string().find("veskar-unfinished"), std::string::npos)
            << entry.path();
      }
    }
  }
}

TEST(PosixPorts, AreTheLinuxDevices) {
  const platform::PosixHostFiles host;
  EXPECT_EQ(host.port_path("COM1"), "/dev/ttyS0");
  EXPECT_EQ(host.port_path("COM2"), "/dev/ttyS1");
  EXPECT_EQ(host.port_path("LPT1"), "/dev/lp0");
  EXPECT_EQ(host.port_path("LPT3"), "/dev/lp2");
}

// A termination is taken between lines, at the next read, never in the flush a line makes half
// way: the target's first flush empties it, and every line put stays whole. In a child of its
// own, as a termination is taken once per process.
TEST_F(HostFaults, TerminationWaitsForTheNextReadNotForAWrite) {
  testing::write_host_file(dir_ / "out.cfg", std::string(2000, 'o'));
  testing::write_host_file(dir_ / "src.cfg", "line\r\n");
  std::string lines;
  for (int i = 0; i < 20; ++i) lines += "line " + std::to_string(i) + std::string(40, '.') + "\r\n";
  EXPECT_EXIT(
      {
        platform::install_signal_handlers();
        FileTable files(host_, {});
        files.open_for_reading("src.cfg", 1);
        files.open_for_writing("out.cfg", 2);
        ::raise(SIGTERM);
        for (int i = 0; i < 20; ++i) {
          files.write_line(2, "line " + std::to_string(i) + std::string(40, '.'));
        }
        int taken = 0;
        try {
          (void)files.read_line(1);
        } catch (const platform::TerminationRequested& termination) {
          taken = termination.signal;
        }
        files.close_all();
        std::_Exit(taken);
      },
      ::testing::ExitedWithCode(SIGTERM), "");
  EXPECT_EQ(testing::read_host_file(dir_ / "out.cfg"), lines);
}

}  // namespace
}  // namespace veskar::textfile
