// The page's files: those of the runtime's in-memory file system, through the POSIX file calls
// that the runtime gives over it. The host files themselves are the POSIX host's
// (posix/file_calls.cpp, built into veskar_platform_posix_files, which this host links); only the
// entry points are the page's own, as a POSIX process's are in posix/host_files.cpp.
#include "platform/host_files.hpp"

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/posix/file_calls.hpp"

namespace veskar::platform {

// Standard input is the widget, which holds no file.
std::unique_ptr<HostFiles> open_host_files(std::string drive_folder) {
  return std::make_unique<PosixHostFiles>(std::move(drive_folder), std::vector<int>{});
}

std::string drive_folder_from_environment() {
  return resolved_drive_folder(std::getenv("VESKAR_DRIVE_C"));
}

}  // namespace veskar::platform
