// Which failure a refusal of the host is: the one the DOS program met where DOS refused the same
// step for the same reason. One table for every step of the file layer.
#pragma once

#include "lifecycle/failure.hpp"
#include "platform/host_files.hpp"

namespace veskar::textfile {

enum class HostStep {
  open_for_reading,  // a file named by its path
  open_for_writing,  // the same, opened or created
  open_device,       // the host device behind a serial port or a printer
  read,
  write,  // a short write, with no error, is a full medium: no_space
  close,
};

// On a character device that is open (a serial port, a printer, a host device named by its
// path) every refusal to read, write or close is a device I/O error.
FailureCode host_failure(HostStep step, platform::HostError error,
                         bool character_device = false) noexcept;

}  // namespace veskar::textfile
