// The one way a host path is printed, by the check and by the line after a failure alike, in the
// form a user can act on: a file below the working directory relative to it (as an editor opens
// it from there), any other whole; a path from a Windows drive or share without the "/" that the
// host paths put in front of it. Printed, every byte that is not printable ASCII is \xNN.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace veskar::explain {

class PathPrinter {
 public:
  // `working_directory` is the host's, nullopt when the host cannot tell it.
  explicit PathPrinter(std::optional<std::string> working_directory)
      : working_directory_(std::move(working_directory)) {}

  // The path as the user names the file, its bytes as they are: for a caller that shows it as
  // data (the page).
  std::string named(std::string_view host_path) const;
  // The same, printed.
  std::string printed(std::string_view host_path) const;
  // The directory a host path lies in, whole, printed; a drive's root keeps its "/".
  static std::string printed_directory(std::string_view host_path);
  // The working directory, whole, printed; nullopt when the host cannot tell it.
  std::optional<std::string> printed_working_directory() const;

 private:
  std::optional<std::string> working_directory_;
};

}  // namespace veskar::explain
