/*
 * Checks how a typed DOS path becomes a canonical DOS name and a host path, or is refused with the
 * broken rule and its position, and how device names and their options are recognised. Most tests
 * walk a table of cases and set a trace or message naming the case, so a failure can be traced to
 * its row. The name tests pass the working directory and the folder behind drive C: as plain
 * strings, so no file or folder needs to exist. The tests share constants only and can run in any
 * order.
 */
#include "textfile/name_rules.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "textfile/device_table.hpp"

namespace veskar::textfile {
namespace {

// Two components deep, which the dot cases rely on: two ".." steps reach the root and a third is
// refused.
constexpr std::string_view kHere = "/home/sysop";

// One row of the table below. The last two fields may be left out, which gives the usual working
// directory and the host's root as drive C:.
struct NameCase {
  std::string typed;
  FailureCode failure;
  std::string canonical;  // when accepted
  // Left empty, the host path of an accepted name is not compared.
  std::string host_path;  // when accepted and given
  std::string directory = std::string(kHere);
  std::string folder = "";  // the host folder that C:\ stands for; empty: the host's root
};

// A DOS emulator's drive folder, with the working directory inside it or outside it.
constexpr std::string_view kFolder = "/home/sysop/dos/c";
// Must stay above kNameCases, which copies it while it is being built: within one file such
// objects are initialised from top to bottom.
const std::string kInFolder = std::string(kFolder) + "/BINK";

constexpr FailureCode kOk = FailureCode::none;
constexpr FailureCode kBad = FailureCode::bad_file_name;

// The longest canonical path is 129 bytes: "C:" and the 127 typed bytes of rest.
std::string typed_of_length(std::size_t rest) {
  // Builds a path of exactly the asked length whose components keep to the eight-byte name part,
  // so that length is the one thing under test. For 127, thirteen nine-byte components make 117,
  // "\B." makes 120 and seven E's fill the rest. The length must be at least 3, since the
  // subtraction in the loop is unsigned and would wrap below that.
  std::string typed;
  while (typed.size() + 9 <= rest - 3) typed += "\\AAAAAAAA";
  typed += "\\B.";
  typed += std::string(rest - typed.size(), 'E');
  return typed;
}

// Canonical names put typed parts in upper case but keep the working directory's case and the
// typed slashes; host paths keep the typed case. A typed name part over eight bytes gets a dot
// after the eighth in the canonical name alone: "abcdefghi" gives ABCDEFGH.I and stays abcdefghi
// on the host. Wildcards are refused in the last component but pass in a directory. The working
// directory is not judged, so "c++" passes there although a typed plus is refused. The folder
// matches by whole components: /home/sysop/dos/cc lies outside /home/sysop/dos/c.
const std::vector<NameCase> kNameCases = {
    {"a.cfg", kOk, "C:\\home\\sysop\\A.CFG", "/home/sysop/a.cfg"},
    {"c:\\dir\\file.txt", kOk, "C:\\DIR\\FILE.TXT", "/dir/file.txt"},
    {"C:sub\\x", kOk, "C:\\home\\sysop\\SUB\\X", "/home/sysop/sub/x"},
    {"/dir/file", kOk, "C:/DIR/FILE", "/dir/file"},
    {"\\dir/file", kOk, "C:\\DIR/FILE", "/dir/file"},
    {"d:\\x", kOk, "D:\\X", "/x"},
    {"D:X", FailureCode::device_unavailable, "", ""},
    {"1:X", FailureCode::device_unavailable, "", ""},
    {"", FailureCode::bad_file_name_or_number, "", ""},
    {"C:", kOk, "C:\\home\\sysop", "/home/sysop"},
    {"\\", kOk, "C:\\", "/"},
    // Refused bytes and wildcards.
    {"A*.CFG", kBad, "", ""},
    {"dir\\A?", kBad, "", ""},
    {"*\\A", kOk, "C:\\home\\sysop\\*\\A", "/home/sysop/*/A"},
    {"caf\xE9.cfg", kBad, "", ""},
    {"A\x7F", kBad, "", ""},
    {"A\x1F", kBad, "", ""},
    {"A\"B", kBad, "", ""},
    {"C:A:B", kBad, "", ""},
    {" A ", kOk, "C:\\home\\sysop\\ A ", "/home/sysop/ A "},
    // Dots.
    {".\\A", kOk, "C:\\home\\sysop\\A", "/home/sysop/A"},
    {"..\\a", kOk, "C:\\home\\A", "/home/a"},
    {"..\\..\\a", kOk, "C:\\A", "/a"},
    {"..\\..\\..\\a", kBad, "", ""},
    {"\\..", kBad, "", ""},
    {"\\a\\..\\b", kOk, "C:\\B", "/b"},
    {"\\a\\.\\b\\.", kOk, "C:\\A\\B", "/a/b"},
    {"...\\a", kBad, "", ""},
    {"..a", kBad, "", ""},
    {"a..b", kBad, "", ""},
    {"a.b.c", kBad, "", ""},
    {".a", kOk, "C:\\home\\sysop\\.A", "/home/sysop/.a"},
    // The eight-byte name part.
    {"abcdefghi", kOk, "C:\\home\\sysop\\ABCDEFGH.I", "/home/sysop/abcdefghi"},
    {"\\longname12\\x", kOk, "C:\\LONGNAME.12\\X", "/longname12/x"},
    {"abcdefgh.txt", kOk, "C:\\home\\sysop\\ABCDEFGH.TXT", ""},
    {"abcdefghij.txt", kBad, "", ""},
    // The length limit judges what was typed, not the working directory.
    {typed_of_length(127), kOk, "C:" + typed_of_length(127), ""},
    {typed_of_length(128), kBad, "", ""},
    {"a", kOk, "C:\\" + std::string(200, 'd') + "\\A", "", "/" + std::string(200, 'd')},
    {"a", kOk, "C:\\home\\me\\c++\\A", "/home/me/c++/a", "/home/me/c++"},
    {"..\\a", kBad, "", "", "/"},
    {"a", kOk, "C:\\A", "/a", "/"},
    // Drive C: as a host folder: a path from the root stays inside it, ".." stops at its top,
    // and a working directory inside it is seen from the folder.
    {"\\BINK\\BINKLEY.CFG", kOk, "C:\\BINK\\BINKLEY.CFG", "/home/sysop/dos/c/BINK/BINKLEY.CFG",
     std::string(kHere), std::string(kFolder)},
    {"c:/mcm/x", kOk, "C:/MCM/X", "/home/sysop/dos/c/mcm/x", std::string(kHere),
     std::string(kFolder)},
    {"\\", kOk, "C:\\", "/home/sysop/dos/c", std::string(kHere), std::string(kFolder)},
    {"\\..\\..\\etc\\passwd", kBad, "", "", std::string(kHere), std::string(kFolder)},
    {"\\a\\..\\..\\b", kBad, "", "", std::string(kHere), std::string(kFolder)},
    {"a.cfg", kOk, "C:\\BINK\\A.CFG", "/home/sysop/dos/c/BINK/a.cfg", kInFolder,
     std::string(kFolder)},
    {"..\\MCM\\x", kOk, "C:\\MCM\\X", "/home/sysop/dos/c/MCM/x", kInFolder, std::string(kFolder)},
    {"..\\..\\x", kBad, "", "", kInFolder, std::string(kFolder)},
    {"C:", kOk, "C:\\", "/home/sysop/dos/c", std::string(kFolder), std::string(kFolder)},
    {"a.cfg", kOk, "C:\\home\\sysop\\A.CFG", "/home/sysop/a.cfg", std::string(kHere),
     std::string(kFolder)},
    {"..\\..\\a", kOk, "C:\\A", "/a", std::string(kHere), std::string(kFolder)},
    {"a", kOk, "C:\\home\\sysop\\dos\\cc\\A", "/home/sysop/dos/cc/a", "/home/sysop/dos/cc",
     std::string(kFolder)},
    {"d:\\x", kOk, "D:\\X", "", std::string(kHere), std::string(kFolder)},
};

TEST(NameRules, CanonicalPathOrFailure) {
  for (const NameCase& c : kNameCases) {
    SCOPED_TRACE("typed: " + c.typed + " in " + c.directory + " with C: at " + c.folder);
    const NamedFile name = apply_name_rules(c.typed, c.directory, c.folder);
    EXPECT_EQ(name.failure, c.failure);
    // Refused rows leave the other columns empty, so there is nothing further to compare. The test
    // goes by the expected code, so a name refused by mistake still has its paths compared.
    if (c.failure != kOk) continue;
    EXPECT_EQ(name.canonical, c.canonical);
    if (!c.host_path.empty()) {
      EXPECT_EQ(name.host_path(), c.host_path);
    }
  }
}

// One refused name with the details the breach should report. Positions count from 0 in the typed
// path, drive and slashes included: in "C:\x\ab+d.cfg" the plus is byte 7.
struct BreachCase {
  std::string typed;
  NameRule rule;
  std::size_t at;  // the offending byte in the typed path
  // The text the breach's offset and length should cut out of the typed path.
  std::string component;
  // Where a long name would get its dot, or 0 when that plays no part. In "binkley-old.cfg" the
  // dot goes in after 8 bytes, which makes the typed dot at 11 the second one.
  std::size_t inserted_at = 0;
  std::string folder = "";
};

// Which rule a refused name breaks, and where: the check of a configuration tells the user from
// these, so each points at the byte the rule refuses.
TEST(NameRules, ARefusalSaysWhichRuleAndWhichByte) {
  // Where a run of dots is refused, the position is the byte that breaks the pattern: the third
  // dot of "...", or the a of "..a". For a step above the root it is the start of the ".." that
  // goes too far, and with a drive folder that point comes at the folder's top.
  const std::vector<BreachCase> cases = {
      {"", NameRule::empty, 0, ""},
      {"D:X", NameRule::no_such_drive, 0, "D:"},
      {"BINKLEY.CFG.bak", NameRule::second_dot, 11, "BINKLEY.CFG.bak"},
      {"\\bink\\a..b", NameRule::second_dot, 8, "a..b"},
      {"binkley-old.cfg", NameRule::second_dot_after_long_name, 11, "binkley-old.cfg", 8},
      {"my binkley.cfg", NameRule::second_dot_after_long_name, 10, "my binkley.cfg", 8},
      {"C:\\x\\ab+d.cfg", NameRule::refused_byte, 7, "ab+d.cfg"},
      {"C:A:B", NameRule::refused_byte, 3, "A:B"},
      {"dir\\caf\xE9", NameRule::refused_byte, 7, "caf\xE9"},
      {"dir\\A?.CFG", NameRule::wildcard, 5, "A?.CFG"},
      {"..\\..\\..\\a", NameRule::above_root, 6, ".."},
      {"\\a\\..\\..\\b", NameRule::above_root, 6, "..", 0, std::string(kFolder)},
      {"x\\...\\a", NameRule::dots, 4, "..."},
      {"..a", NameRule::dots, 2, "..a"},
  };
  for (const BreachCase& c : cases) {
    SCOPED_TRACE("typed: " + c.typed);
    const NamedFile name = apply_name_rules(c.typed, kHere, c.folder);
    // Only some failure is asked for here, because the code differs by rule: an empty name and a
    // missing drive have codes of their own.
    EXPECT_NE(name.failure, kOk);
    EXPECT_EQ(name.breach.rule, c.rule);
    EXPECT_EQ(name.breach.at, c.at);
    EXPECT_EQ(c.typed.substr(name.breach.component, name.breach.component_length), c.component);
    EXPECT_EQ(name.breach.inserted_at, c.inserted_at);
  }
  const NamedFile accepted = apply_name_rules("a.cfg", kHere);
  EXPECT_EQ(accepted.breach.rule, NameRule::none);

  const NamedFile too_long = apply_name_rules(typed_of_length(128), kHere);
  EXPECT_EQ(too_long.failure, kBad);
  EXPECT_EQ(too_long.breach.rule, NameRule::too_long);
  // The count includes the drive: 2 bytes for "C:" and 128 typed, one above the limit of 129.
  EXPECT_EQ(too_long.breach.counted, 130u);
}

TEST(NameRules, EveryRefusedByteIsRefused) {
  // The byte goes third, between ordinary letters, so that the colon cannot be taken for the one
  // behind a drive letter.
  for (char c : std::string("+,:;<=>[]|\"")) {
    SCOPED_TRACE(std::string(1, c));
    EXPECT_EQ(apply_name_rules(std::string("AB") + c + "D", kHere).failure, kBad);
  }
  for (int byte = 0; byte < 0x100; ++byte) {
    // Skips printable ASCII, which leaves the control bytes, 0x7F and the upper half. Byte 0 is
    // tried as well, since a std::string carries its length and does not end there.
    if (byte >= 0x20 && byte < 0x7F) continue;
    EXPECT_EQ(apply_name_rules(std::string("A") + static_cast<char>(byte), kHere).failure, kBad)
        << byte;
  }
}

TEST(NameRules, WorkingDirectoryIsAskedOnlyForRelativePaths) {
  // "C:" alone names the working directory, so it needs one. "d:a" is relative too but needs none:
  // a relative path on D: is refused in the tables above.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"a", true},   {"c:a", true},    {"C:", true},   {"\\a", false},
      {"/a", false}, {"c:\\a", false}, {"d:a", false}, {"d:\\a", false},
  };
  for (const auto& [typed, needed] : cases) {
    EXPECT_EQ(needs_current_directory(typed), needed) << typed;
  }
}

TEST(NameRules, TypedComponentsAreMarkedForTheCaseBlindLookup) {
  const NamedFile name = apply_name_rules("..\\Sub\\F.CFG", kHere);
  // ASSERT ends the test here on a refusal, as the components mean something only for an accepted
  // name.
  ASSERT_EQ(name.failure, kOk);
  EXPECT_EQ(name.host_components, (std::vector<std::string>{"home", "Sub", "F.CFG"}));
  // The ".." removes sysop, so just home is left from the working directory and the typed
  // components begin at index 1, in the case they were typed.
  EXPECT_EQ(name.first_typed, 1u);

  const NamedFile in_folder = apply_name_rules("\\bink\\binkley.cfg", kHere, kFolder);
  ASSERT_EQ(in_folder.failure, kOk);
  EXPECT_EQ(in_folder.host_components,
            (std::vector<std::string>{"home", "sysop", "dos", "c", "bink", "binkley.cfg"}));
  // A path from the root takes nothing from the working directory; the folder's own four
  // components come first.
  EXPECT_EQ(in_folder.first_typed, 4u);
}

struct DeviceCase {
  std::string path;
  Device device;
  std::string_view options;
};

TEST(DeviceTable, FirstFourBytesInAnyCaseThenColon) {
  // The colon must be the fifth byte and the name must stand at the very start, so "SCRNX:" and
  // "C:\SCRN:" are ordinary paths. Whatever follows the colon comes back as options, unjudged:
  // "Cons:junk" still finds the device.
  const std::vector<DeviceCase> cases = {
      {"KYBD:", Device::keyboard, ""},
      {"scrn:", Device::screen, ""},
      {"Cons:junk", Device::standard_output, "junk"},
      {"COM1:9600,N,8", Device::com1, "9600,N,8"},
      {"com2:", Device::com2, ""},
      {"LPT1:BIN", Device::lpt1, "BIN"},
      {"lpt3:", Device::lpt3, ""},
      {"PIPE:", Device::pipe, ""},
      {"SCRN", Device::none, ""},
      {"SCRNX:", Device::none, ""},
      {"C:\\SCRN:", Device::none, ""},
      {"LPT4:", Device::none, ""},
  };
  for (const DeviceCase& c : cases) {
    SCOPED_TRACE(c.path);
    const DeviceName name = find_device(c.path);
    EXPECT_EQ(name.device, c.device);
    if (c.device != Device::none) {
      EXPECT_EQ(name.options, c.options);
    }
  }
}

TEST(DeviceTable, PrinterOptions) {
  // A printer takes blank options or BIN, in either case and with blanks around it.
  const std::vector<std::pair<std::string_view, FailureCode>> cases = {
      {"", kOk}, {"   ", kOk}, {"BIN", kOk}, {" bin ", kOk}, {"BINX", kBad}, {"9600", kBad},
  };
  for (const auto& [options, expected] : cases) {
    EXPECT_EQ(check_options(Device::lpt2, options), expected) << options;
  }
  // Text that a printer would refuse passes for a serial port.
  EXPECT_EQ(check_options(Device::com1, "anything"), kOk);
}

}  // namespace
}  // namespace veskar::textfile
