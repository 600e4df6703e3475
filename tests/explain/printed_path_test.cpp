// The one way a host path is printed: relative to the working directory when the file lies below
// it, else whole; a Windows drive or share without the host paths' "/" in front; every byte that
// is not printable ASCII as \xNN when printed, and kept as it is when named as data.
#include "explain/printed_path.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace veskar::explain {
namespace {

struct PathCase {
  std::optional<std::string> working_directory;
  std::string host_path;
  std::string printed;
};

TEST(PrintedPath, BelowTheWorkingDirectoryRelativeElseWhole) {
  const std::string here = "/home/sysop";
  const std::vector<PathCase> cases = {
      {here, "/home/sysop/SRC.CFG", "SRC.CFG"},
      {here, "/home/sysop/BINK/SRC.CFG", "BINK/SRC.CFG"},
      {here, "/home/sysop", "/home/sysop"},
      {here, "/home/sysop/", "/home/sysop/"},
      {here, "/home/sysopx/SRC.CFG", "/home/sysopx/SRC.CFG"},
      {here, "/OUT.CFG", "/OUT.CFG"},
      {"/", "/OUT.CFG", "OUT.CFG"},
      {std::nullopt, "/home/sysop/SRC.CFG", "/home/sysop/SRC.CFG"},
      // A Windows host's paths: its drive or share without the "/" in front.
      {"/D:/work", "/C:/BINK/SRC.CFG", "C:/BINK/SRC.CFG"},
      {"/D:/work", "/D:/work/SRC.CFG", "SRC.CFG"},
      {"/D:/work", "/\\\\server\\share/SRC.CFG", "\\\\server\\share/SRC.CFG"},
      // What is not printable ASCII, control bytes and bytes from 0x7F up, is shown, not sent.
      {here, "/home/sysop/a\x1b[2J.cfg", "a\\x1B[2J.cfg"},
      {here,
       "/tmp/jos\xc3\xa9/\x9b"
       "1m",
       "/tmp/jos\\xC3\\xA9/\\x9B1m"},
  };
  for (const PathCase& c : cases) {
    const PathPrinter paths(c.working_directory);
    EXPECT_EQ(paths.printed(c.host_path), c.printed) << c.host_path;
  }
  // Named as data, the bytes are kept.
  EXPECT_EQ(PathPrinter(here).named("/home/sysop/jos\xc3\xa9.cfg"), "jos\xc3\xa9.cfg");
}

TEST(PrintedPath, ADirectoryIsPrintedWhole) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/home/sysop/SRC.CFG", "/home/sysop"},
      {"/SRC.CFG", "/"},
      {"SRC.CFG", "/"},
      {"/C:/SRC.CFG", "C:/"},
      {"/C:/x/y", "C:/x"},
      {"/a\x7f/b", "/a\\x7F"},
  };
  for (const auto& [host_path, printed] : cases) {
    EXPECT_EQ(PathPrinter::printed_directory(host_path), printed) << host_path;
  }
}

}  // namespace
}  // namespace veskar::explain
