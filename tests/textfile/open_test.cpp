// Opening the numbered files: what each refusal of the host raises, the devices, the guard against
// emptying a file in use, and the case-blind lookup of names.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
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
using Call = RecordingHostFiles::Call;
using Op = RecordingHostFiles::Op;

struct RefusalCase {
  HostError error;
  FailureCode reading;   // the open of an existing file for reading refused so
  FailureCode writing;   // the open of an existing file for writing refused so
  FailureCode creating;  // the creation of a missing target refused so
};

TEST(OpenRefusals, HostErrorsRaiseByWhatTheyMean) {
  const std::vector<RefusalCase> cases = {
      {HostError::path_not_found, FailureCode::path_not_found, FailureCode::path_not_found,
       FailureCode::path_not_found},
      {HostError::access_denied, FailureCode::path_file_access_error,
       FailureCode::path_file_access_error, FailureCode::path_file_access_error},
      {HostError::sharing_violation, FailureCode::permission_denied, FailureCode::permission_denied,
       FailureCode::permission_denied},
      {HostError::read_only, FailureCode::file_not_found, FailureCode::permission_denied,
       FailureCode::permission_denied},
      {HostError::not_found, FailureCode::file_not_found, FailureCode::none,
       FailureCode::file_not_found},
      {HostError::no_handles, FailureCode::file_not_found, FailureCode::too_many_files,
       FailureCode::too_many_files},
      {HostError::io_error, FailureCode::file_not_found, FailureCode::too_many_files,
       FailureCode::too_many_files},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.error));
    {
      RecordingHostFiles host;
      host.add_file("/home/sysop/IN.CFG", "x");
      host.open_refusals["/home/sysop/IN.CFG"] = c.error;
      FileTable files(host, {});
      EXPECT_EQ(failure_of([&] { files.open_for_reading("IN.CFG", 1); }), c.reading);
    }
    {
      RecordingHostFiles host;
      host.add_file("/home/sysop/OUT.CFG", "old");
      host.open_refusals["/home/sysop/OUT.CFG"] = c.error;
      FileTable files(host, {});
      EXPECT_EQ(failure_of([&] { files.open_for_writing("OUT.CFG", 2); }), c.writing);
      EXPECT_EQ(host.files.at("/home/sysop/OUT.CFG").bytes, "old");
    }
    {
      RecordingHostFiles host;
      host.create_refusals["/home/sysop/NEW.CFG"] = c.error;
      FileTable files(host, {});
      EXPECT_EQ(failure_of([&] { files.open_for_writing("NEW.CFG", 2); }), c.creating);
    }
  }
}

TEST(OpenRefusals, PathsTheHostCannotReach) {
  RecordingHostFiles host;
  host.add_directory("/home/sysop/sub");
  FileTable files(host, {});
  EXPECT_EQ(failure_of([&] { files.open_for_reading("NOSUCH\\IN.CFG", 1); }),
            FailureCode::path_not_found);
  EXPECT_EQ(failure_of([&] { files.open_for_writing("NOSUCH\\OUT.CFG", 2); }),
            FailureCode::path_not_found);
  EXPECT_EQ(failure_of([&] { files.open_for_reading("MISSING.CFG", 1); }),
            FailureCode::file_not_found);
  EXPECT_EQ(failure_of([&] { files.open_for_writing("D:\\OUT.CFG", 2); }),
            FailureCode::path_not_found);
  EXPECT_EQ(failure_of([&] { files.open_for_reading("D:IN.CFG", 1); }),
            FailureCode::device_unavailable);
  EXPECT_EQ(failure_of([&] { files.open_for_reading("sub", 1); }),
            FailureCode::path_file_access_error);
  EXPECT_EQ(failure_of([&] { files.open_for_writing(".", 2); }),
            FailureCode::path_file_access_error);
  EXPECT_EQ(host.open_handles(), 0u);
}

// The keyword map file is opened and read once per source line: a cycle of it is four host
// calls (the open, the device information with the size, one read, the close). Only the first
// open of a relative path asks for the working directory, which the program never changes.
TEST(OpenHostCalls, MapFileCycle) {
  RecordingHostFiles host;
  host.add_file("/home/sysop/veskar.dat", std::string(2048, 'm'));
  FileTable files(host, {});
  const std::vector<Call> cycle{{Op::open_existing, "/home/sysop/veskar.dat", 0},
                                {Op::device_info, {}, 0},
                                {Op::read, {}, 2049},
                                {Op::close, {}, 0}};
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    host.calls.clear();
    files.open_for_reading("veskar.dat", 3);
    EXPECT_EQ(files.read_whole(3)->size(), 2048u);
    files.close(3);
    std::vector<Call> expected = cycle;
    if (round == 0) expected.insert(expected.begin(), {Op::current_directory, {}, 0});
    EXPECT_EQ(host.calls, expected);
  }
}

struct Devices {
  std::string screen;
  std::string standard_output;
  std::string keys;
  std::size_t keys_taken = 0;

  ProgramDevices devices() {
    return {[this](std::string_view bytes) { screen += bytes; },
            [this] { return static_cast<std::uint8_t>(keys.at(keys_taken++)); },
            [this](std::string_view bytes) { standard_output += bytes; }};
  }
};

TEST(Devices, KeyboardScreenAndConsole) {
  RecordingHostFiles host;
  Devices devices;
  devices.keys = std::string("A\0B\rC", 5);
  FileTable files(host, devices.devices());
  files.open_for_reading("kybd:whatever", 1);
  EXPECT_EQ(files.read_line(1), "AB");
  EXPECT_EQ(devices.keys_taken, 4u) << "the keyboard's CR ends the line without another key";
  EXPECT_EQ(failure_of([&] { (void)files.at_end(1); }), FailureCode::illegal_function_call);

  files.open_for_writing("SCRN:", 2);
  files.write_line(2, "shown");
  EXPECT_EQ(devices.screen, "shown\r");
  EXPECT_EQ(failure_of([&] { (void)files.at_end(2); }), FailureCode::illegal_function_call);

  files.open_for_writing("CONS:", 4);
  files.write_line(4,
                   "a\xFF"
                   "b\x1A");
  EXPECT_EQ(devices.standard_output, "ab\x1A\r\n");
  files.close_all();
  EXPECT_TRUE(host.calls.empty()) << "these devices never reach the host files";
}

struct DeviceOpenCase {
  const char* path;
  bool writing;
  int number;
  FailureCode expected;
};

TEST(Devices, OpeningChecksDirectionAndAvailability) {
  const std::vector<DeviceOpenCase> cases = {
      {"SCRN:", false, 1, FailureCode::bad_file_mode},
      {"KYBD:", true, 1, FailureCode::bad_file_mode},
      {"CONS:", false, 1, FailureCode::bad_file_mode},
      {"LPT1:", false, 1, FailureCode::bad_file_mode},
      {"PIPE:", false, 1, FailureCode::device_unavailable},
      {"pipe:", true, 1, FailureCode::device_unavailable},
      {"PIPE:", true, 0, FailureCode::bad_file_name_or_number},
      {"LPT1:fast", true, 1, FailureCode::bad_file_name},
      {"LPT1:fast", true, 0, FailureCode::bad_file_name},
      {"LPT1: BIN", true, 1, FailureCode::none},
      {"LPT2:", true, 1, FailureCode::device_unavailable},
      {"COM1:9600", false, 1, FailureCode::none},
      {"COM2:", true, 1, FailureCode::device_unavailable},
  };
  for (const DeviceOpenCase& c : cases) {
    SCOPED_TRACE(c.path);
    RecordingHostFiles host;
    host.add_file("/dev/lp0", "", true);
    host.add_file("/dev/ttyS0", "", true);
    FileTable files(host, {});
    EXPECT_EQ(failure_of([&] {
                c.writing ? files.open_for_writing(c.path, c.number)
                          : files.open_for_reading(c.path, c.number);
              }),
              c.expected);
  }
}

// A device of the table that the host has but refuses, such as a serial port the user has no
// access to.
TEST(Devices, HostRefusalsRaiseByWhatTheyMean) {
  struct Case {
    const char* path;
    bool writing;
    const char* host_path;
    HostError error;
    FailureCode expected;
  };
  const std::vector<Case> cases = {
      {"COM1:", false, "/dev/ttyS0", HostError::access_denied, FailureCode::path_file_access_error},
      {"COM1:", true, "/dev/ttyS0", HostError::sharing_violation, FailureCode::permission_denied},
      {"LPT1:", true, "/dev/lp0", HostError::not_found, FailureCode::device_unavailable},
      {"COM2:", true, "/dev/ttyS1", HostError::path_not_found, FailureCode::device_unavailable},
      {"LPT3:", true, "/dev/lp2", HostError::io_error, FailureCode::device_io_error},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.path << " refused with " << static_cast<int>(c.error));
    RecordingHostFiles host;
    host.add_file(c.host_path, "", true);
    host.open_refusals[c.host_path] = c.error;
    FileTable files(host, {});
    EXPECT_EQ(failure_of([&] {
                c.writing ? files.open_for_writing(c.path, 1) : files.open_for_reading(c.path, 1);
              }),
              c.expected);
    EXPECT_EQ(host.open_handles(), 0u);
  }
}

// A host with no serial ports and printers (the page) has them unavailable, as a PC without
// the card, and is not asked to open anything.
TEST(Devices, AHostWithoutPortsHasThemUnavailable) {
  RecordingHostFiles host;
  host.has_ports = false;
  FileTable files(host, {});
  EXPECT_EQ(failure_of([&] { files.open_for_reading("COM1:", 1); }),
            FailureCode::device_unavailable);
  EXPECT_EQ(failure_of([&] { files.open_for_writing("LPT2:", 2); }),
            FailureCode::device_unavailable);
  EXPECT_TRUE(host.calls_of(Op::open_existing).empty());
}

TEST(Devices, SerialPortAndPrinterLineEnds) {
  RecordingHostFiles host;
  host.add_file("/dev/ttyS0", "AB\rCD\r", true);
  host.add_file("/dev/ttyS1", "", true);
  host.add_file("/dev/lp2", "", true);
  FileTable files(host, {});
  files.open_for_reading("COM1:", 1);
  EXPECT_EQ(files.read_line(1), "AB");
  EXPECT_EQ(host.calls_of(Op::read).size(), 3u) << "no byte is taken after the port's CR";
  EXPECT_EQ(files.read_line(1), "CD");
  files.open_for_writing("COM2:", 2);
  files.write_line(2, "x");
  files.open_for_writing("LPT3:", 3);
  files.write_line(3, "y");
  EXPECT_EQ(host.files.at("/dev/ttyS1").bytes, "x\r");
  EXPECT_EQ(host.files.at("/dev/lp2").bytes, "y\r\n");
}

class SameFileOverRealFiles : public testing::ScratchDirectoryTest {};

// Naming the source configuration as the target, however spelled, must be refused before
// anything is emptied; the source stays whole and readable.
TEST_F(SameFileOverRealFiles, TargetNamingAnOpenFileIsRefused) {
  testing::write_host_file(dir_ / "binkley.cfg", "first\r\nsecond\r\n");
  std::filesystem::create_directory(dir_ / "sub");
  // Not every host makes links: the browser's in-memory file system has no hard links, and
  // Windows lets only some accounts make symbolic ones.
  std::error_code no_symbolic_links;
  std::filesystem::create_symlink(dir_ / "binkley.cfg", dir_ / "link.cfg", no_symbolic_links);
  std::error_code no_hard_links;
  std::filesystem::create_hard_link(dir_ / "binkley.cfg", dir_ / "sub" / "hard.cfg", no_hard_links);
  std::string slashed = dir_.string() + "/binkley.cfg";
  std::string backslashed = slashed;
  for (char& c : backslashed) c = c == '/' ? '\\' : c;
  std::vector<std::string> spellings = {
      "binkley.cfg",
      "BINKLEY.CFG",
      ".\\binkley.cfg",
      "c:binkley.cfg",
      "sub\\..\\binkley.cfg",
      "./BINKLEY.CFG",
      "sub/../binkley.cfg",
      slashed,
      backslashed,
  };
  if (!no_symbolic_links) spellings.push_back("link.cfg");
  if (!no_hard_links) spellings.push_back("sub\\hard.cfg");
  const auto host = platform::open_host_files();
  for (const std::string& target : spellings) {
    SCOPED_TRACE(target);
    FileTable files(*host, {});
    files.open_for_reading("binkley.cfg", 1);
    EXPECT_EQ(files.read_line(1), "first");
    EXPECT_EQ(failure_of([&] { files.open_for_writing(target, 2); }),
              FailureCode::file_already_open);
    EXPECT_EQ(files.read_line(1), "second");
    files.close_all();
    EXPECT_EQ(testing::read_host_file(dir_ / "binkley.cfg"), "first\r\nsecond\r\n");
  }
}

TEST_F(SameFileOverRealFiles, AnotherFileAndAReaderOfTheTargetAreAllowed) {
  testing::write_host_file(dir_ / "binkley.cfg", "line\r\n");
  const auto host = platform::open_host_files();
  FileTable files(*host, {});
  files.open_for_reading("binkley.cfg", 1);
  files.open_for_writing("mcmail.cfg", 2);
  files.open_for_reading("mcmail.cfg", 3);
  EXPECT_EQ(failure_of([&] { files.open_for_writing("MCMAIL.CFG", 4); }),
            FailureCode::file_already_open);
  files.open_for_reading("binkley.cfg", 5);
  files.close_all();
}

class CaseBlindLookup : public testing::ScratchDirectoryTest {};

TEST_F(CaseBlindLookup, ExactNameFirstThenAnyCase) {
  std::filesystem::create_directory(dir_ / "Sub");
  testing::write_host_file(dir_ / "Sub" / "Binkley.Cfg", "found\r\n");
  const auto host = platform::open_host_files();
  FileTable files(*host, {});
  files.open_for_reading("SUB\\BINKLEY.CFG", 1);
  EXPECT_EQ(files.read_line(1), "found");
  // The host file is named as the lookup found it, for a report that the user can follow; where
  // the host finds names without regard to case itself, the name as typed is the one it found.
  const bool blind = std::filesystem::exists(dir_ / "SUB" / "BINKLEY.CFG");
  const auto names = [blind](std::string_view path, std::string_view tail) {
    return path.size() >= tail.size() &&
           (blind ? platform::same_name_ignoring_case(path.substr(path.size() - tail.size()), tail)
                  : path.ends_with(tail));
  };
  EXPECT_TRUE(names(files.host_path(1), "/Sub/Binkley.Cfg")) << files.host_path(1);
  // A new file is created in the directory found, under the name as typed.
  files.open_for_writing("sub\\McMail.cfg", 4);
  EXPECT_TRUE(names(files.host_path(4), "/Sub/McMail.cfg")) << files.host_path(4);
  files.write_line(4, "new");
  files.close_all();
  EXPECT_EQ(testing::read_host_file(dir_ / "Sub" / "McMail.cfg"), "new\r\n");
}

// The working directory's own names come first in the path looked up, the top one as short as
// a letter or longer; a path typed from the root is looked up from there, its first folder as
// short as a letter too.
TEST_F(CaseBlindLookup, FromAWorkingDirectoryOfAnyNamesOrTheRoot) {
  struct Case {
    std::string working;
    std::string typed;
    std::string found;
  };
  const std::vector<Case> cases = {
      {"/home/sysop", "SUB\\BINKLEY.CFG", "/home/sysop/Sub/Binkley.Cfg"},
      {"/h/sysop", "SUB\\BINKLEY.CFG", "/h/sysop/Sub/Binkley.Cfg"},
      {"/h/s/x", "SUB\\BINKLEY.CFG", "/h/s/x/Sub/Binkley.Cfg"},
      {"/home/sysop", "\\w\\binkley.cfg", "/w/BINKLEY.CFG"},
      {"/home/sysop", "\\W\\sub\\binkley.cfg", "/w/Sub/Binkley.Cfg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.working + " " + c.typed);
    RecordingHostFiles host;
    host.working_directory = c.working;
    host.add_file(c.found, "found\r\n");
    FileTable files(host, {});
    ASSERT_EQ(failure_of([&] { files.open_for_reading(c.typed, 1); }), FailureCode::none);
    EXPECT_EQ(files.read_line(1), "found");
    EXPECT_EQ(files.host_path(1), c.found);
    files.close_all();
  }
}

// Where the host tells names of another case apart, the one spelled as typed is taken.
TEST_F(CaseBlindLookup, ExactNameWinsOverOneOfAnotherCase) {
  testing::write_host_file(dir_ / "x.cfg", "small\r\n");
  if (std::filesystem::exists(dir_ / "X.CFG")) {
    GTEST_SKIP() << "this host's file system finds names without regard to case";
  }
  testing::write_host_file(dir_ / "X.CFG", "capital\r\n");
  const auto host = platform::open_host_files();
  FileTable files(*host, {});
  files.open_for_reading("x.cfg", 2);
  EXPECT_EQ(files.read_line(2), "small");
  files.open_for_reading("X.CFG", 3);
  EXPECT_EQ(files.read_line(3), "capital");
  files.close_all();
}

}  // namespace
}  // namespace veskar::textfile
