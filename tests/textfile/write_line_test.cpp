// Writing the numbered files: whole buffers to the host, devices flushed by line, what a failed
// flush or close leaves, and the checks of number and direction.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/recording_host_files.hpp"
#include "textfile/file_failure.hpp"
#include "textfile/file_table.hpp"
#include "textfile_support.hpp"

namespace veskar::textfile {
namespace {

using platform::HostError;
using testing::failure_of;
using testing::RecordingHostFiles;
using Call = RecordingHostFiles::Call;
using Op = RecordingHostFiles::Op;

// Opening only gets the handle. The cut that empties the target waits until the first buffer is
// handed over, which is why it leads the expected calls even though the list is cleared after the
// open.
TEST(WriteLine, ThousandLinesReachTheHostInWholeBuffers) {
  RecordingHostFiles host;
  FileTable files(host, {});
  files.open_for_writing("OUT.CFG", 2);
  host.calls.clear();
  const std::string line(100, 'a');
  // Each line is 100 bytes plus CR and LF, so five take 510 of the buffer's 512 bytes and the
  // sixth forces the first write.
  for (int i = 0; i < 5; ++i) files.write_line(2, line);
  EXPECT_TRUE(host.calls.empty()) << "510 bytes still fit the buffer";
  for (int i = 5; i < 1000; ++i) files.write_line(2, line);
  files.close(2);

  // 1000 * 102 bytes = 102000 = 199 * 512 + 112.
  std::vector<Call> expected{{Op::cut, {}, 0}};
  // Buffers are filled without regard to line ends: the first write carries five lines and the
  // first two bytes of the sixth.
  for (int i = 0; i < 199; ++i) expected.push_back({Op::write, {}, 512});
  // The last 112 bytes never fill a buffer, so they go out at the close, and must do so before the
  // handle is given up.
  expected.push_back({Op::write, {}, 112});
  expected.push_back({Op::close, {}, 0});
  EXPECT_EQ(host.calls, expected);
  std::string contents;
  for (int i = 0; i < 1000; ++i) contents += line + "\r\n";
  EXPECT_EQ(host.files.at("/home/sysop/OUT.CFG").bytes, contents);
}

TEST(WriteLine, BytesGoOutUnchanged) {
  RecordingHostFiles host;
  FileTable files(host, {});
  files.open_for_writing("OUT.CFG", 2);
  // The length is given because the text holds a null byte; without it the string would end after
  // three bytes.
  const std::string text("\x1A\r\n\0\xFF", 5);
  files.write_line(2, text);
  // An empty line still writes its CR and LF, so the file ends up with 5 + 2 + 2 = 9 bytes.
  files.write_line(2, "");
  files.close_all();
  EXPECT_EQ(host.files.at("/home/sysop/OUT.CFG").bytes, text + "\r\n\r\n");
}

// A character device gets every byte in its own write, the end-of-file mark held back, and its
// line flushed at once; it is never cut.
TEST(WriteLine, CharacterDeviceIsFlushedEveryLine) {
  RecordingHostFiles host;
  host.add_file("/dev/lp9", "", true);
  FileTable files(host, {});
  files.open_for_writing("/dev/lp9", 2);
  host.calls.clear();
  // The literal is split because B is a hex digit: written as one piece, it would be read as part
  // of the escape.
  files.write_line(2,
                   "A\x1A"
                   "B");
  EXPECT_EQ(host.files.at("/dev/lp9").bytes, "AB\r\n");
  // A, B, CR and LF make the four one-byte writes. The whole list is compared, so a cut, or a
  // write for the held back mark, would fail here.
  EXPECT_EQ(host.calls, std::vector<Call>(4, Call{Op::write, {}, 1}));
}

// One fault, set on the host once the file is open, and the failure that the writing must then
// raise. The same host error can map differently by kind of target: io_error is a path/file access
// error on disk but a device I/O error on a character device.
struct FlushFault {
  const char* name;
  bool character_device;
  std::function<void(RecordingHostFiles&)> inject;
  FailureCode expected;
};

// Whatever fails while lines are handed to the host, the record is released before the
// failure is raised, so the end-of-run close all files neither retries it nor reports twice. An
// existing disk file, written into a new file beside it, keeps its bytes, and the new file goes.
TEST(WriteLine, FlushFailuresReleaseTheRecord) {
  const std::vector<FlushFault> cases = {
      {"disk full", false, [](auto& h) { h.space_left = 1000; }, FailureCode::disk_full},
      {"disk I/O error", false, [](auto& h) { h.write_error = HostError::io_error; },
       FailureCode::path_file_access_error},
      {"disk lock", false, [](auto& h) { h.write_error = HostError::sharing_violation; },
       FailureCode::permission_denied},
      {"write-protected", false, [](auto& h) { h.write_error = HostError::read_only; },
       FailureCode::permission_denied},
      // A file written in place (no new file could be made beside it) is cut at its first flush.
      {"cut refused", false,
       [](auto& h) {
         h.makes_replacements = false;
         h.cut_error = HostError::access_denied;
       },
       FailureCode::path_file_access_error},
      {"device short write", true, [](auto& h) { h.space_left = 3; }, FailureCode::device_io_error},
      {"device error", true, [](auto& h) { h.write_error = HostError::io_error; },
       FailureCode::device_io_error},
  };
  for (const FlushFault& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingHostFiles host;
    const std::string path = c.character_device ? "/dev/lp9" : "/home/sysop/OUT.CFG";
    host.add_file(path, c.character_device ? "" : "old", c.character_device);
    c.inject(host);
    FileTable files(host, {});
    files.open_for_writing(path, 2);
    // A record given back before the failure, kept for the next open, as the map's is between
    // the lines of the pass.
    host.add_file("/home/sysop/veskar.dat", "1\r\n");
    files.open_for_reading("veskar.dat", 3);
    files.close(3);
    FailureCode got = FailureCode::none;
    std::size_t written = 0;
    for (int i = 0; i < 20 && got == FailureCode::none; ++i) {
      got = failure_of([&] { files.write_line(2, std::string(100, 'd')); });
      if (got == FailureCode::none) ++written;
    }
    EXPECT_EQ(got, c.expected);
    EXPECT_EQ(host.open_handles(), 0u);
    const bool beside = !c.character_device && host.makes_replacements;
    EXPECT_FALSE(host.files.contains(path + ".veskar-unfinished-1"));
    if (beside) {
      EXPECT_EQ(host.files.at(path).bytes, "old");
      ASSERT_EQ(files.unchanged_files().size(), 1u);
      EXPECT_EQ(files.unchanged_files()[0].number, 2);
      EXPECT_EQ(files.unchanged_files()[0].path.view(), path);
      EXPECT_EQ(files.unchanged_files()[0].lines_not_written, written);
    } else {
      EXPECT_TRUE(files.unchanged_files().empty());
    }
    const std::size_t calls = host.calls.size();
    EXPECT_EQ(failure_of([&] { files.close_all(); }), FailureCode::none);
    EXPECT_EQ(host.calls.size(), calls) << "close all files touched the released file";
    EXPECT_EQ(failure_of([&] { files.write_line(2, "x"); }), FailureCode::bad_file_name_or_number);
  }
}

struct ReplaceCase {
  const char* name;
  std::function<void(RecordingHostFiles&)> before;  // the target /home/sysop/OUT.CFG, and more
  int lines;
  RunEnd end;
  FailureCode failure;
  std::string after;
  std::size_t unchanged_lines;  // of the target left as it was; kNone: not left so
};

constexpr std::size_t kNone = ~std::size_t{0};

// An existing disk file is written into a new file beside it, made once at the open, which takes
// its place at the normal end and is removed at any other: the file holds its old bytes or the
// new ones, never a mix, and a run cut short leaves it as it was, noted with the lines that were
// not written. A file new to the run, and one that no new file can stand in for, are written
// themselves, as on DOS: the lines written before a failure stay.
TEST(WriteLine, AnExistingFileIsReplacedAtTheNormalEndOnly) {
  const auto existing = [](RecordingHostFiles& h) { h.add_file("/home/sysop/OUT.CFG", "old"); };
  const std::vector<ReplaceCase> cases = {
      {"existing, normal end", existing, 2, RunEnd::normal, FailureCode::none, "n\r\nn\r\n", kNone},
      {"existing, no line, normal end", existing, 0, RunEnd::normal, FailureCode::none, "", kNone},
      {"existing, cut short", existing, 2, RunEnd::cut_short, FailureCode::none, "old", 2},
      {"existing, no line, cut short", existing, 0, RunEnd::cut_short, FailureCode::none, "old", 0},
      {"new, cut short", [](auto&) {}, 2, RunEnd::cut_short, FailureCode::none, "n\r\nn\r\n",
       kNone},
      {"new, no line, cut short", [](auto&) {}, 0, RunEnd::cut_short, FailureCode::none, "", kNone},
      {"existing, no new file can be made beside it, cut short",
       [&](auto& h) {
         existing(h);
         h.makes_replacements = false;
       },
       2, RunEnd::cut_short, FailureCode::none, "n\r\nn\r\n", kNone},
      {"existing with another hard link, cut short",
       [&](auto& h) {
         existing(h);
         h.add_file("/home/sysop/LINK.CFG", "old").inode = h.files.at("/home/sysop/OUT.CFG").inode;
       },
       2, RunEnd::cut_short, FailureCode::none, "n\r\nn\r\n", kNone},
      {"existing, the replace refused at the normal end",
       [&](auto& h) {
         existing(h);
         h.replace_error = HostError::io_error;
       },
       2, RunEnd::normal, FailureCode::path_file_access_error, "old", 2},
      {"existing, the new file's disk full at the normal end",
       [&](auto& h) {
         existing(h);
         h.space_left = 3;
       },
       2, RunEnd::normal, FailureCode::disk_full, "old", 2},
  };
  for (const ReplaceCase& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingHostFiles host;
    c.before(host);
    FileTable files(host, {});
    files.open_for_writing("OUT.CFG", 2);
    for (int i = 0; i < c.lines; ++i) files.write_line(2, "n");
    EXPECT_EQ(failure_of([&] { files.close_all(c.end); }), c.failure);
    EXPECT_EQ(host.files.at("/home/sysop/OUT.CFG").bytes, c.after);
    EXPECT_FALSE(host.files.contains("/home/sysop/OUT.CFG.veskar-unfinished-1"));
    EXPECT_EQ(host.open_handles(), 0u);
    EXPECT_TRUE(host.calls_of(Op::make_replacement).size() <= 1) << "made once, at the open";
    if (c.unchanged_lines == kNone) {
      EXPECT_TRUE(files.unchanged_files().empty());
    } else {
      ASSERT_EQ(files.unchanged_files().size(), 1u);
      EXPECT_EQ(files.unchanged_files()[0].path.view(), "/home/sysop/OUT.CFG");
      EXPECT_EQ(files.unchanged_files()[0].lines_not_written, c.unchanged_lines);
    }
  }
}

// The first 512-byte write fits and the second finds room for only 488, so the file ends at byte
// 1000, in the middle of the tenth line.
TEST(WriteLine, DiskFullKeepsWhatReachedTheFile) {
  RecordingHostFiles host;
  host.space_left = 1000;
  FileTable files(host, {});
  files.open_for_writing("OUT.CFG", 2);
  std::string written;
  FailureCode got = FailureCode::none;
  while (got == FailureCode::none) {
    got = failure_of([&] { files.write_line(2, std::string(100, 'f')); });
    // The line that failed is appended too, which makes the text longer than the limit; the
    // comparison below takes just its first 1000 bytes.
    written += std::string(100, 'f') + "\r\n";
  }
  EXPECT_EQ(got, FailureCode::disk_full);
  EXPECT_EQ(host.files.at("/home/sysop/OUT.CFG").bytes, written.substr(0, 1000));
}

// The buffered line is written before the host's close is tried, so its bytes survive the failed
// close. The second round finds no record left and reports nothing.
TEST(WriteLine, FailureAtCloseStillReleases) {
  const std::vector<std::pair<HostError, FailureCode>> cases = {
      {HostError::io_error, FailureCode::path_file_access_error},
      {HostError::sharing_violation, FailureCode::permission_denied},
  };
  for (const auto& [error, expected] : cases) {
    RecordingHostFiles host;
    FileTable files(host, {});
    files.open_for_writing("OUT.CFG", 2);
    files.write_line(2, "kept");
    host.close_error = error;
    EXPECT_EQ(failure_of([&] { files.close_all(); }), expected);
    EXPECT_EQ(host.files.at("/home/sysop/OUT.CFG").bytes, "kept\r\n");
    EXPECT_EQ(failure_of([&] { files.close_all(); }), FailureCode::none);
  }
}

// A failure in the end-of-run step for one file leaves the others open; the next round of
// close all files closes them and only them.
TEST(WriteLine, CloseAllGoesOnAfterAFailedFile) {
  RecordingHostFiles host;
  FileTable files(host, {});
  files.open_for_writing("A.CFG", 1);
  files.open_for_writing("B.CFG", 2);
  files.write_line(1, "one");
  files.write_line(2, "two");
  // Room for "one" but not for its CR and LF, so closing number 1 fails before number 2 is
  // reached.
  host.space_left = 3;
  EXPECT_EQ(failure_of([&] { files.close_all(); }), FailureCode::disk_full);
  // With the limit lifted, the second round can flush number 2, whose line was still in its
  // buffer. The two bytes number 1 lost are not tried again.
  host.space_left.reset();
  EXPECT_EQ(failure_of([&] { files.close_all(); }), FailureCode::none);
  EXPECT_EQ(host.files.at("/home/sysop/A.CFG").bytes, "one");
  EXPECT_EQ(host.files.at("/home/sysop/B.CFG").bytes, "two\r\n");
}

// Each action gets a fresh table with number 1 open for reading and number 2 for writing; the
// other numbers are free.
struct ModeCase {
  const char* name;
  std::function<void(FileTable&)> action;
  FailureCode expected;
};

// Numbers run from 1 to 255. Opening, reading or writing outside that range is a failure, while
// closing a number that is not open, even 256, does nothing.
TEST(FileModes, OperationsCheckNumberAndDirection) {
  const std::vector<ModeCase> cases = {
      {"write to a file open for reading", [](FileTable& f) { f.write_line(1, "x"); },
       FailureCode::bad_file_mode},
      {"at end of a file open for writing", [](FileTable& f) { (void)f.at_end(2); },
       FailureCode::bad_file_mode},
      {"read a line of a file open for writing", [](FileTable& f) { (void)f.read_line(2); },
       FailureCode::bad_file_mode},
      {"read a line, not open", [](FileTable& f) { (void)f.read_line(3); },
       FailureCode::bad_file_name_or_number},
      {"at end, not open", [](FileTable& f) { (void)f.at_end(3); },
       FailureCode::bad_file_name_or_number},
      {"write a line, not open", [](FileTable& f) { f.write_line(3, "x"); },
       FailureCode::bad_file_name_or_number},
      {"write a line, number 0", [](FileTable& f) { f.write_line(0, "x"); },
       FailureCode::bad_file_name_or_number},
      {"close, not open", [](FileTable& f) { f.close(3); }, FailureCode::none},
      {"close, number 256", [](FileTable& f) { f.close(256); }, FailureCode::none},
      {"open a number that is open", [](FileTable& f) { f.open_for_reading("IN.CFG", 1); },
       FailureCode::file_already_open},
      {"open number 0", [](FileTable& f) { f.open_for_reading("IN.CFG", 0); },
       FailureCode::bad_file_name_or_number},
      {"open number 256", [](FileTable& f) { f.open_for_reading("IN.CFG", 256); },
       FailureCode::bad_file_name_or_number},
      {"open number 255", [](FileTable& f) { f.open_for_reading("IN.CFG", 255); },
       FailureCode::none},
      {"open an empty path", [](FileTable& f) { f.open_for_reading("", 4); },
       FailureCode::bad_file_name_or_number},
      {"one file read under two numbers", [](FileTable& f) { f.open_for_reading("IN.CFG", 4); },
       FailureCode::none},
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingHostFiles host;
    host.add_file("/home/sysop/IN.CFG", "line\r\n");
    FileTable files(host, {});
    files.open_for_reading("IN.CFG", 1);
    files.open_for_writing("OUT.CFG", 2);
    const std::size_t calls = host.calls.size();
    EXPECT_EQ(failure_of([&] { c.action(files); }), c.expected);
    // The rows are picked by the start of their name, so renaming a close row drops this check,
    // and a new one that closes an open file would fail it.
    if (c.expected == FailureCode::none && std::string(c.name).starts_with("close")) {
      EXPECT_EQ(host.calls.size(), calls);
    }
  }
}

}  // namespace
}  // namespace veskar::textfile
