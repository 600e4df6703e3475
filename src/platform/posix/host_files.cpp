// The host files of a POSIX process: the POSIX file calls (file_calls.hpp, which the page shares)
// with the descriptors the process holds for itself, and drive C: where VESKAR_DRIVE_C says.
#include "platform/host_files.hpp"

#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/posix/file_calls.hpp"
#include "platform/posix/signals.hpp"

namespace veskar::platform {

std::unique_ptr<HostFiles> open_host_files(std::string drive_folder) {
  // The signal pipe is the program's own: writing it would block for good once it is full.
  // Standard error gets the line said after a failure, which would stand over the lines written.
  return std::make_unique<PosixHostFiles>(
      std::move(drive_folder),
      std::vector<int>{STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO, signal_fd()});
}

std::string drive_folder_from_environment() {
  return resolved_drive_folder(std::getenv("VESKAR_DRIVE_C"));
}

}  // namespace veskar::platform
