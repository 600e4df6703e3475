/*
 * Recognises a device at the start of a path and answers what it can do, from one constant table.
 * find_device turns the path into a Device and the text behind the colon; the lookups that take a
 * Device find its row and fall back to a default answer when there is none, as for Device::none.
 * check_options judges the text by the device's kind, without the table.
 */
#include "textfile/device_table.hpp"

#include <array>

#include "platform/cp437.hpp"

namespace veskar::textfile {
namespace {

struct Entry {
  std::string_view name;
  Device device;
  bool reads;
  bool writes;
  std::string_view line_end;
  bool port;  // a serial port or a printer: a device of the host's, by the same name
};

// The screen's line end is a lone CR because the screen starts a new line on it; the serial
// ports send a lone CR as a terminal would.
constexpr std::array kDevices{
    Entry{"KYBD", Device::keyboard, true, false, "", false},
    Entry{"SCRN", Device::screen, false, true, "\r", false},
    Entry{"CONS", Device::standard_output, false, true, "\r\n", false},
    Entry{"COM1", Device::com1, true, true, "\r", true},
    Entry{"COM2", Device::com2, true, true, "\r", true},
    Entry{"LPT1", Device::lpt1, false, true, "\r\n", true},
    Entry{"LPT2", Device::lpt2, false, true, "\r\n", true},
    Entry{"LPT3", Device::lpt3, false, true, "\r\n", true},
    Entry{"PIPE", Device::pipe, false, false, "", false},
};

const Entry* entry_of(Device device) noexcept {
  for (const Entry& entry : kDevices) {
    if (entry.device == device) return &entry;
  }
  return nullptr;
}

}  // namespace

// The options are a view into `path`, so they last only as long as its text. "com1:X" gives com1
// and "X"; "COM1" without the colon is too short and gives Device::none.
DeviceName find_device(std::string_view path) noexcept {
  if (path.size() < 5 || path[4] != ':') return {};
  for (const Entry& entry : kDevices) {
    bool same = true;
    for (std::size_t i = 0; i < 4; ++i)
      same = same && platform::ascii_upper(path[i]) == entry.name[i];
    if (same) return {entry.device, path.substr(5)};
  }
  return {};
}

bool serves_reading(Device device) noexcept {
  const Entry* entry = entry_of(device);
  return entry != nullptr && entry->reads;
}

bool serves_writing(Device device) noexcept {
  const Entry* entry = entry_of(device);
  return entry != nullptr && entry->writes;
}

std::string_view line_end(Device device) noexcept {
  const Entry* entry = entry_of(device);
  // Device::none, a plain file, has no row and ends its lines with CR LF.
  return entry != nullptr ? entry->line_end : std::string_view("\r\n");
}

std::string_view device_name(Device device) noexcept {
  const Entry* entry = entry_of(device);
  return entry != nullptr ? entry->name : std::string_view();
}

std::string_view host_port(Device device) noexcept {
  const Entry* entry = entry_of(device);
  return entry != nullptr && entry->port ? entry->name : std::string_view();
}

FailureCode check_options(Device device, std::string_view options) noexcept {
  // Only the printers have their options judged here; text behind another device's colon passes as
  // it is.
  if (device != Device::lpt1 && device != Device::lpt2 && device != Device::lpt3) {
    return FailureCode::none;
  }
  while (!options.empty() && options.front() == ' ') options.remove_prefix(1);
  while (!options.empty() && options.back() == ' ') options.remove_suffix(1);
  if (options.empty()) return FailureCode::none;
  // With the outer blanks cut, " bin " passes, while "BINX" and "B IN" are refused.
  if (options.size() == 3 && platform::ascii_upper(options[0]) == 'B' &&
      platform::ascii_upper(options[1]) == 'I' && platform::ascii_upper(options[2]) == 'N') {
    return FailureCode::none;
  }
  return FailureCode::bad_file_name;
}

}  // namespace veskar::textfile
