// Host paths as Windows writes them, and back.
#include <gtest/gtest.h>

#include <string>

#include "platform/windows/host_files.hpp"
#include "platform/windows/win32.hpp"

namespace veskar::platform::windows {
namespace {

// A host path is a slash, then the drive or share, then parts split by slashes. Going to Windows
// drops that first slash and turns the others, so /C:/BINK/BINKLEY.CFG becomes
// C:\BINK\BINKLEY.CFG. A bare drive or share gains a trailing backslash, since C: alone would mean
// the current directory on that drive. A device path has no leading slash and stays as it is.
TEST(WindowsPaths, HostPathsAsWindowsWritesThem) {
  struct Case {
    const char* host;
    const wchar_t* windows;
  };
  const Case cases[] = {
      {"/C:/BINK/BINKLEY.CFG", L"C:\\BINK\\BINKLEY.CFG"},
      {"/C:", L"C:\\"},
      {"/D:/", L"D:\\"},
      {"/\\\\server\\share/BINK/X.CFG", L"\\\\server\\share\\BINK\\X.CFG"},
      {"/\\\\server\\share", L"\\\\server\\share\\"},
      {"\\\\.\\COM1", L"\\\\.\\COM1"},
      {"/C:/caf\xc3\xa9", L"C:\\caf\u00e9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    EXPECT_EQ(windows_path(c.host), c.windows);
  }
}

TEST(WindowsPaths, WindowsPathsAsHostPaths) {
  struct Case {
    const wchar_t* windows;
    const char* host;
  };
  const Case cases[] = {
      {L"C:\\Users\\me", "/C:/Users/me"},
      {L"c:\\Users\\me\\", "/C:/Users/me"},
      {L"C:\\", "/C:"},
      {L"\\\\?\\C:\\Users", "/C:/Users"},
      {L"\\\\server\\share\\dir", "/\\\\server\\share/dir"},
      {L"\\\\?\\UNC\\server\\share\\dir", "/\\\\server\\share/dir"},
      {L"\\\\server\\share", "/\\\\server\\share"},
      {L"Z:\\tmp\\caf\u00e9", "/Z:/tmp/caf\xc3\xa9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(narrow(c.windows));
    EXPECT_EQ(host_path_of(c.windows), c.host);
  }
}

TEST(WindowsPaths, PortsAreTheWindowsDevices) {
  const WindowsHostFiles host;
  EXPECT_EQ(host.port_path("COM1"), "\\\\.\\COM1");
  EXPECT_EQ(host.port_path("LPT3"), "\\\\.\\LPT3");
  EXPECT_EQ(host.drive_folder(), "/C:") << "drive C: is the Windows drive C: by default";
}

TEST(WindowsPaths, DriveFolderFromTheEnvironmentIsResolved) {
  const std::wstring here = [] {
    std::wstring path(MAX_PATH, L'\0');
    // The call returns the length without the closing null, so the resize cuts the buffer to the
    // path itself.
    path.resize(::GetCurrentDirectoryW(MAX_PATH, path.data()));
    return path;
  }();
  ASSERT_TRUE(::SetEnvironmentVariableW(L"VESKAR_DRIVE_C", L"."));
  const std::string folder = drive_folder_from_environment();
  EXPECT_EQ(folder, host_path_of(here)) << "relative to the working directory";
  EXPECT_EQ(WindowsHostFiles().current_directory(), folder);
  // A folder that does not exist still takes the host form, without its trailing backslash.
  ASSERT_TRUE(::SetEnvironmentVariableW(L"VESKAR_DRIVE_C", L"C:\\no\\such\\folder\\"));
  EXPECT_EQ(drive_folder_from_environment(), "/C:/no/such/folder") << "kept as given";
  // A null value deletes the variable, so no later case in this process sees the folder set here.
  ASSERT_TRUE(::SetEnvironmentVariableW(L"VESKAR_DRIVE_C", nullptr));
  EXPECT_EQ(drive_folder_from_environment(), "");
}

}  // namespace
}  // namespace veskar::platform::windows
