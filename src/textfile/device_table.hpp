// The devices a path can name: the first four bytes in any case, then ":".
#pragma once

#include <string_view>

#include "lifecycle/failure.hpp"

namespace veskar::textfile {

// standard_output is "CONS:".
enum class Device { none, keyboard, screen, standard_output, com1, com2, lpt1, lpt2, lpt3, pipe };

struct DeviceName {
  Device device = Device::none;
  std::string_view options;  // the text after ":"
};

DeviceName find_device(std::string_view path) noexcept;

bool serves_reading(Device device) noexcept;
bool serves_writing(Device device) noexcept;
// What a write a line puts behind the text.
std::string_view line_end(Device device) noexcept;
// The device's name without its ":" ("KYBD"); empty for none.
std::string_view device_name(Device device) noexcept;
// The name of a serial port or a printer ("COM1"), by which the host finds its own device;
// empty for the others.
std::string_view host_port(Device device) noexcept;
// Bad file name for an option a printer does not know (only blanks, or "BIN"); none otherwise.
FailureCode check_options(Device device, std::string_view options) noexcept;

}  // namespace veskar::textfile
