#include "platform/host_files.hpp"

namespace veskar::platform {

std::string HostFiles::port_path(std::string_view) const {
  return {};
}

HostDeviceInfo HostFiles::identify(const std::string&) {
  return {.error = HostError::other};
}

bool HostFiles::held_by_program(const HostDeviceInfo&) {
  return false;
}

}  // namespace veskar::platform
