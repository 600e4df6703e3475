// The page's files: those of the runtime's in-memory file system, through the POSIX file calls
// that the runtime gives over it. The host files themselves are the POSIX host's
// (posix/host_files.cpp, built into veskar_platform_posix_files, which this host links), and so
// is drive_folder_from_environment; only the entry point is the page's own.
#include "platform/host_files.hpp"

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

}  // namespace veskar::platform
