// Reading the numbered files: lines and the end test over real files and recorded host calls, the
// file read whole, and what lines cost the text space.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/host_files.hpp"
#include "support/recording_host_files.hpp"
#include "textfile/file_table.hpp"
#include "textfile_support.hpp"

namespace veskar::textfile {
namespace {

using platform::HostError;
using testing::failure_of;
using testing::RecordingHostFiles;
using Op = RecordingHostFiles::Op;

struct LineCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> lines;
  bool lf_line_ends = false;  // read with LF line ends: no CR before the end-of-file mark
};

std::string repeat(char c, std::size_t n) {
  return std::string(n, c);
}

// The line `count` times, each followed by the line end.
std::string lines_of(std::size_t count, const std::string& line,
                     const std::string& line_end = "\r\n") {
  std::string bytes;
  for (std::size_t k = 0; k < count; ++k) bytes += line + line_end;
  return bytes;
}

const std::vector<LineCase> kLineCases = {
    {"two lines", "A\r\nB\r\n", {"A", "B"}},
    {"no final line end", "A\r\nB", {"A", "B"}},
    {"one more line end", "A\r\nB\r\n\r\n", {"A", "B", ""}},
    {"mark with bytes behind",
     "A\r\n\x1A"
     "B\r\n",
     {"A"}},
    {"mark inside a line, the CR behind it",
     "A\x1A"
     "B\r\n",
     {"A"},
     true},
    {"mark behind a lone CR",
     "A\r\x1A"
     "B",
     {"A"}},
    // A CR anywhere keeps the DOS rule: an LF alone is part of the line.
    {"lone LF", "A\nB\r\n", {"A\nB"}},
    {"LF then CR", "A\n\rB\r\n", {std::string("A\n\rB")}},
    {"LF run then CR", "A\n\n\rB\rC", {std::string("A\n\n\rB"), "C"}},
    {"two CRs", "A\r\rB\r\n", {"A", "", "B"}},
    {"lone CR ends a line", "A\rB", {"A", "B"}},
    {"NUL dropped", std::string("A\0B\r\n\0\r\n", 8), {"AB", ""}},
    {"CR far behind LF lines, past the first bufferful",
     repeat('x', 600) + "\n" + repeat('y', 100) + "\nA\r\n",
     {repeat('x', 600) + "\n" + repeat('y', 100) + "\nA"}},
    {"CR behind 70000 NULs, past the first look ahead",
     std::string(70000, '\0') + "\r\nA\nB\r\n",
     {"", "A\nB"}},
    // No CR at all before the mark: every LF ends a line, as CR LF would.
    {"LF line ends", "A\nB\n", {"A", "B"}, true},
    {"LF, no final line end", "A\nB", {"A", "B"}, true},
    {"LF, empty lines", "\nA\n\nB\n\n", {"", "A", "", "B", ""}, true},
    {"LF, NUL dropped", std::string("A\0B\n\0\n", 6), {"AB", ""}, true},
    {"LF, a CR behind the mark counts for nothing",
     "A\nB\n\x1A"
     "C\r\n",
     {"A", "B"},
     true},
    {"LF, 600 bytes across the refill", repeat('y', 600) + "\nZ", {repeat('y', 600), "Z"}, true},
    {"LF lines past the first bufferful", lines_of(300, "ab", "\n"),
     std::vector<std::string>(300, "ab"), true},
    {"LF, longest line", repeat('w', 32766) + "\n", {repeat('w', 32766)}, true},
    {"empty file", "", {}, true},
    {"only a mark", "\x1A", {}, true},
    {"511 bytes, CR LF across the refill", repeat('x', 511) + "\r\nB\r\n", {repeat('x', 511), "B"}},
    {"511 bytes, CR then a byte across the refill",
     repeat('x', 511) + "\rC",
     {repeat('x', 511), "C"}},
    {"600 bytes across the refill", repeat('y', 600) + "\r\nZ", {repeat('y', 600), "Z"}},
    {"longest line", repeat('w', 32766) + "\r\n", {repeat('w', 32766)}},
    // Its last byte comes with a refill of the 512-byte way, where it is added on its own.
    {"longest line behind three bytes",
     "a\r\n" + repeat('w', 32766) + "\r\n",
     {"a", repeat('w', 32766)}},
};

class ReadLineOverRealFiles : public testing::ScratchDirectoryTest {};

// Every case is read with at end asked before every line, as the conversion pass does, and
// without, so that at end's taking and putting back a byte changes nothing; and each way through
// the 512-byte buffer and read whole, which must yield the same lines.
TEST_F(ReadLineOverRealFiles, YieldsTheLinesThenRefusesAtEnd) {
  const auto host = platform::open_host_files();
  for (const LineCase& c : kLineCases) {
    for (const auto& [ask_at_end, whole] : {std::pair{true, false}, std::pair{false, false},
                                            std::pair{true, true}, std::pair{false, true}}) {
      SCOPED_TRACE(std::string(c.name) + (ask_at_end ? ", asking at end" : "") +
                   (whole ? ", read whole" : ""));
      testing::write_host_file(dir_ / "SOURCE.CFG", c.bytes);
      FileTable files(*host, {});
      files.open_for_reading("source.cfg", 1);
      if (whole) {
        ASSERT_EQ(files.read_whole(1), c.bytes);
      }
      std::vector<std::string> got;
      while (ask_at_end ? !files.at_end(1) : got.size() < c.lines.size()) {
        got.emplace_back(files.read_line(1));
        ASSERT_LE(got.size(), c.lines.size());
      }
      EXPECT_EQ(got, c.lines);
      EXPECT_EQ(files.reads_lf_line_ends(1), c.lf_line_ends);
      EXPECT_TRUE(files.at_end(1));
      EXPECT_EQ(failure_of([&] { (void)files.read_line(1); }), FailureCode::input_past_end_of_file);
      files.close_all();
    }
  }
}

TEST_F(ReadLineOverRealFiles, LineOfTheLimitIsIllegalWithBoundedMemory) {
  const auto host = platform::open_host_files();
  // No line end at all in a megabyte: the reader must stop at the limit, not collect it all.
  testing::write_host_file(dir_ / "HUGE.TXT", repeat('h', 1 << 20));
  FileTable files(*host, {});
  files.open_for_reading("HUGE.TXT", 1);
  EXPECT_EQ(failure_of([&] { (void)files.read_line(1); }), FailureCode::illegal_function_call);
  testing::write_host_file(dir_ / "EXACT.TXT", repeat('h', 32767) + "\r\n");
  files.open_for_reading("EXACT.TXT", 2);
  EXPECT_EQ(failure_of([&] { (void)files.read_line(2); }), FailureCode::illegal_function_call);
  // Read whole, the line lies in the bytes with its line end: the limit holds there too.
  files.open_for_reading("EXACT.TXT", 3);
  ASSERT_TRUE(files.read_whole(3));
  EXPECT_EQ(failure_of([&] { (void)files.read_line(3); }), FailureCode::illegal_function_call);
}

// Where the next line of a file read whole begins, for a report that names a file's lines as an
// editor counts them; a file read through the buffer does not tell.
TEST_F(ReadLineOverRealFiles, ReadOffsetIsWhereTheNextLineBegins) {
  const auto host = platform::open_host_files();
  testing::write_host_file(dir_ / "SOURCE.CFG", "AB\r\nC\nD\r\x1AZ");
  FileTable files(*host, {});
  files.open_for_reading("SOURCE.CFG", 1);
  files.open_for_reading("SOURCE.CFG", 2);
  EXPECT_EQ(files.read_offset(1), std::nullopt);
  ASSERT_TRUE(files.read_whole(2));
  std::vector<std::size_t> offsets{*files.read_offset(2)};
  while (!files.at_end(2)) {
    (void)files.read_line(2);
    offsets.push_back(*files.read_offset(2));
  }
  EXPECT_EQ(offsets, (std::vector<std::size_t>{0, 4, 8}));
  (void)files.read_line(1);
  EXPECT_EQ(files.read_offset(1), std::nullopt);
  EXPECT_EQ(files.read_offset(7), std::nullopt);
}

struct BufferCase {
  const char* name;
  bool character_device;
  std::size_t size;
  std::vector<std::size_t> reads;  // the sizes asked of the host, in order
};

// One host read per 512 bytes, and one more that meets the end; a character device is read a
// byte at a time so that no byte is taken from it that the next reader should get.
TEST(ReadLineHostCalls, OneReadPerBuffer) {
  const std::vector<BufferCase> cases = {
      {"1300-byte file", false, 1300, {512, 512, 512, 512}},
      {"1024-byte file", false, 1024, {512, 512, 512}},
      {"character device", true, 3, {1, 1, 1, 1}},
  };
  for (const BufferCase& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingHostFiles host;
    host.add_file("/home/sysop/IN.TXT", repeat('a', c.size), c.character_device);
    FileTable files(host, {});
    files.open_for_reading("IN.TXT", 1);
    EXPECT_EQ(files.read_line(1), repeat('a', c.size));
    std::vector<std::size_t> reads;
    for (const auto& call : host.calls_of(Op::read)) reads.push_back(call.size);
    EXPECT_EQ(reads, c.reads);
  }
}

struct LookAheadCase {
  const char* name;
  std::string bytes;
  std::optional<std::size_t> size_told;  // the host's size, when it is not the bytes' own
  bool character_device;
  std::size_t looks_ahead;  // reads at an offset, past the first bufferful
  bool lf_line_ends;
  std::size_t reads;  // of the lines: one per bufferful (a byte at a time from a pipe) and the end
};

// Which line end a file has is seen in the first bufferful, which the first line takes anyway,
// wherever that holds a CR or the mark or the whole file; only a file without a CR there that
// goes on past it is read ahead, to its first CR or its end. Devices and pipes are never read
// ahead. The lines are read as without the look ahead.
TEST(ReadLineHostCalls, TheLineEndsCostAReadOnlyWhereTheFirstBufferfulCannotTell) {
  const std::vector<LookAheadCase> cases = {
      {"CR LF", lines_of(200, "crlf"), std::nullopt, false, 0, false, 4},
      {"LF, in one bufferful", lines_of(20, "lf", "\n"), std::nullopt, false, 0, true, 2},
      {"LF, the mark in the first bufferful",
       lines_of(20, "lf", "\n") + "\x1A" + lines_of(200, "crlf"), std::nullopt, false, 0, true, 1},
      {"LF, past the first bufferful", lines_of(400, "lf", "\n"), std::nullopt, false, 2, true, 4},
      {"a CR past the first bufferful", lines_of(200, "lf", "\n") + "\r\n", std::nullopt, false, 1,
       false, 3},
      {"LF, in one bufferful of a pseudo file", lines_of(20, "lf", "\n"), 0, false, 1, true, 2},
      {"a pipe", "A\nB\n", std::nullopt, true, 0, false, 5},
  };
  for (const LookAheadCase& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingHostFiles host;
    host.add_file("/home/sysop/IN.TXT", c.bytes, c.character_device).size_told = c.size_told;
    FileTable files(host, {});
    files.open_for_reading("IN.TXT", 1);
    host.calls.clear();
    (void)files.read_line(1);
    EXPECT_EQ(host.calls_of(Op::read_at).size(), c.looks_ahead);
    EXPECT_EQ(files.reads_lf_line_ends(1), c.lf_line_ends);
    EXPECT_EQ(host.calls_of(Op::read_at).size(), c.looks_ahead) << "decided once";
    while (!files.at_end(1)) (void)files.read_line(1);
    EXPECT_EQ(host.calls_of(Op::read).size(), c.reads);
  }
}

struct WholeCase {
  const char* name;
  std::string bytes;
  std::optional<std::size_t> size_told;  // the host's size, when it is not the bytes' own
  std::vector<std::size_t> reads;        // the sizes asked of the host, in order
};

// One read where the host's size is right: one byte more than the size is asked for, and the
// short read that comes back has met the end. A size that is wrong by the time of the read
// (the file changed, or the host does not know it) costs more reads, up to one that finds
// nothing, and never a byte less. Lines and the end test then make no host call.
TEST(ReadWholeHostCalls, OneReadWhereTheSizeIsRight) {
  const std::vector<WholeCase> cases = {
      {"a 2048-byte map", repeat('m', 2046) + "\r\n", std::nullopt, {2049}},
      {"an empty file", "", std::nullopt, {512}},
      {"a 70000-byte file", lines_of(7, repeat('m', 9998)), std::nullopt, {70001}},
      {"grown after its size was told", repeat('g', 298) + "\r\n", 100, {512, 512}},
      {"cut after its size was told", repeat('c', 48) + "\r\n", 100, {512, 512}},
      {"grown past the room asked for", repeat('p', 1998) + "\r\n", 600, {601, 601, 1202, 2000}},
      {"a pseudo file whose size is 0", repeat('q', 1298) + "\r\n", 0, {512, 512, 1024, 1300}},
  };
  for (const WholeCase& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingHostFiles host;
    host.add_file("/home/sysop/veskar.dat", c.bytes).size_told = c.size_told;
    FileTable files(host, {});
    files.open_for_reading("veskar.dat", 3);
    host.calls.clear();
    EXPECT_EQ(files.read_whole(3), c.bytes);
    std::vector<std::size_t> reads;
    for (const auto& call : host.calls_of(Op::read)) reads.push_back(call.size);
    EXPECT_EQ(reads, c.reads);
    host.calls.clear();
    while (!files.at_end(3)) (void)files.read_line(3);
    EXPECT_EQ(failure_of([&] { (void)files.read_line(3); }), FailureCode::input_past_end_of_file);
    EXPECT_TRUE(host.calls.empty());
  }
}

// What is not a disk file just opened stays with the buffer: nothing is read.
TEST(ReadWholeHostCalls, LeavesDevicesAndFilesBegunToTheBuffer) {
  RecordingHostFiles host;
  host.add_file("/dev/ttyS9", "A\r\n", true);
  host.add_file("/home/sysop/IN.TXT", "A\r\nB\r\n");
  FileTable files(host, {});
  files.open_for_reading("\\dev\\ttyS9", 1);
  files.open_for_reading("IN.TXT", 2);
  EXPECT_EQ(files.read_line(2), "A");
  files.open_for_writing("OUT.TXT", 4);
  host.calls.clear();
  EXPECT_EQ(files.read_whole(1), std::nullopt);
  EXPECT_EQ(files.read_whole(2), std::nullopt);
  EXPECT_EQ(files.read_whole(4), std::nullopt);
  EXPECT_TRUE(host.calls.empty());
  EXPECT_EQ(files.read_line(2), "B");
  EXPECT_EQ(failure_of([&] { (void)files.read_whole(9); }), FailureCode::bad_file_name_or_number);
}

// The bytes read whole are handed over, not copied, and the file is at its end from then on;
// the room given in exchange serves the next whole read, however small. A file not read whole
// has nothing to hand over.
TEST(ReadWholeHostCalls, ExchangeHandsTheBytesOverAndTakesTheRoom) {
  const std::string bytes = "1\r\nbaud\r\nSpeed\r\n";
  RecordingHostFiles host;
  host.add_file("/home/sysop/veskar.dat", bytes);
  host.add_file("/home/sysop/IN.TXT", "A\r\nB\r\n");
  FileTable files(host, {});
  std::vector<std::uint8_t> room(3, 'x');
  for (int cycle = 0; cycle < 2; ++cycle) {
    SCOPED_TRACE(cycle);
    files.open_for_reading("veskar.dat", 3);
    const std::optional<std::string_view> read = files.read_whole(3);
    ASSERT_EQ(read, bytes);
    files.exchange_whole(3, room);
    EXPECT_EQ(reinterpret_cast<const char*>(room.data()), read->data());
    EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(room.data()), bytes.size()), bytes);
    EXPECT_TRUE(files.at_end(3));
    EXPECT_EQ(failure_of([&] { (void)files.read_line(3); }), FailureCode::input_past_end_of_file);
    files.close(3);
  }
  files.open_for_reading("IN.TXT", 2);
  EXPECT_EQ(files.read_line(2), "A");
  const std::uint8_t* const before = room.data();
  files.exchange_whole(2, room);
  EXPECT_EQ(room.data(), before);
  EXPECT_EQ(files.read_line(2), "B");
}

TEST(ReadWholeHostCalls, ReadErrorsRaiseAsReadingDoes) {
  for (const auto& [error, expected] :
       {std::pair{HostError::io_error, FailureCode::path_file_access_error},
        std::pair{HostError::sharing_violation, FailureCode::permission_denied}}) {
    RecordingHostFiles host;
    host.add_file("/home/sysop/veskar.dat", "1\r\n");
    FileTable files(host, {});
    files.open_for_reading("veskar.dat", 3);
    host.read_error = error;
    EXPECT_EQ(failure_of([&] { (void)files.read_whole(3); }), expected);
  }
}

TEST(ReadLineHostCalls, CharacterDeviceHasNoEndOfFileMark) {
  RecordingHostFiles host;
  host.add_file("/dev/tty9",
                "A\x1A"
                "B\r\n",
                true);
  FileTable files(host, {});
  files.open_for_reading("\\dev\\tty9", 1);
  EXPECT_EQ(files.read_line(1),
            "A\x1A"
            "B");
}

struct ReadFaultCase {
  const char* name;
  bool character_device;
  platform::HostError error;
  FailureCode expected;
};

TEST(ReadLineHostCalls, ReadErrorsRaiseByWhatTheyMean) {
  const std::vector<ReadFaultCase> cases = {
      {"disk I/O error", false, platform::HostError::io_error, FailureCode::path_file_access_error},
      {"disk lock", false, platform::HostError::sharing_violation, FailureCode::permission_denied},
      {"device error", true, platform::HostError::io_error, FailureCode::device_io_error},
  };
  for (const ReadFaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingHostFiles host;
    host.add_file("/home/sysop/IN.TXT", "A\r\n", c.character_device);
    FileTable files(host, {});
    files.open_for_reading("IN.TXT", 1);
    host.read_error = c.error;
    EXPECT_EQ(failure_of([&] { (void)files.at_end(1); }), c.expected);
    EXPECT_EQ(failure_of([&] { (void)files.read_line(1); }), c.expected);
  }
}

// The text space holds the records and the line being collected; a budget too small for
// the line gives 14, one too small for the record gives 7.
TEST(ReadLineTextSpace, SmallBudgetRunsOut) {
  RecordingHostFiles host;
  host.add_file("/home/sysop/IN.TXT", repeat('s', 5000) + "\r\nshort\r\n");
  FileTable files(host, {}, 4096);
  files.open_for_reading("IN.TXT", 1);
  EXPECT_EQ(failure_of([&] { (void)files.read_line(1); }), FailureCode::out_of_string_space);
  FileTable tiny(host, {}, 16);
  EXPECT_EQ(failure_of([&] { tiny.open_for_reading("IN.TXT", 1); }), FailureCode::out_of_memory);
  EXPECT_EQ(host.open_handles(), 1u) << "the refused record gave its handle back";
}

// A line gives its charge back when the next one is read, and a record at its close, as the pass
// reads the map once per source line: a budget that holds a few of them serves a long run, and
// still refuses the one line that does not fit.
TEST(ReadLineTextSpace, ChargesComeBackAndTheBudgetStillHoldsAfterALongRun) {
  RecordingHostFiles host;
  host.recording = false;
  constexpr int kLines = 2000;
  std::string source;
  // 300 bytes and CR LF: many lines run across the end of a 512-byte buffer, many lie within one.
  for (int i = 0; i < kLines; ++i) source += repeat(static_cast<char>('a' + i % 26), 300) + "\r\n";
  host.add_file("/home/sysop/IN.TXT", source + repeat('z', 5000) + "\r\n");
  host.add_file("/home/sysop/MAP.DAT", "kind\r\n");
  FileTable files(host, {}, 4096);
  files.open_for_reading("IN.TXT", 1);
  std::string line;
  std::string entry;
  const auto next_line_and_map = [&] {
    line = files.read_line(1);
    files.open_for_reading("MAP.DAT", 3);
    entry = files.read_line(3);
    files.close(3);
  };
  for (int i = 0; i < kLines; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(failure_of(next_line_and_map), FailureCode::none);
    ASSERT_EQ(line.size(), 300u);
    ASSERT_EQ(entry, "kind");
  }
  EXPECT_EQ(failure_of([&] { (void)files.read_line(1); }), FailureCode::out_of_string_space);
}

TEST(ReadLineTextSpace, DefaultBudgetHoldsLongestLinesOnManyFiles) {
  RecordingHostFiles host;
  host.recording = false;
  host.add_file("/home/sysop/IN.TXT", repeat('l', 32766) + "\r\n");
  FileTable files(host, {});
  for (int number = 1; number <= 20; ++number) {
    files.open_for_reading("IN.TXT", number);
    EXPECT_EQ(files.read_line(number).size(), 32766u);
  }
}

}  // namespace
}  // namespace veskar::textfile
