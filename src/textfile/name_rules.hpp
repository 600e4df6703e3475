// The DOS name rules on a host without drives: what a typed path names, as the canonical path
// that open for writing compares, and as the host path that is opened. Pure and noexcept: a
// breach comes back as a failure code for the caller to raise.
//
// The host mapping: one drive, C:, whose root is a host folder (the host's root unless the user
// names another, such as a DOS emulator's drive folder); its current directory is the host's
// working directory. A path from the root stays inside the folder: ".." above its top is
// refused, as above a drive's root. A relative path follows the working directory wherever that is;
// inside the folder the working directory is seen from the folder, as DOS would show it. The rules
// (refused bytes, wildcards, dots, the eight-byte name part, the 129-byte limit) judge what the
// user typed; the working directory is taken as the host gives it, so a directory such as
// /home/me/c++ does not make every relative path fail.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "lifecycle/failure.hpp"

namespace veskar::textfile {

inline constexpr char kCurrentDrive = 'C';
// The longest canonical path a DOS path buffer holds, not counting the working directory.
inline constexpr std::size_t kCanonicalLimit = 129;

struct NamedFile {
  FailureCode failure = FailureCode::none;
  // "C:\DIR\NAME.EXT": the typed components raised to capitals, with the separators as typed.
  std::string canonical;
  // False for any drive but C:; such a path can only be absolute here, and the open refuses it.
  bool on_current_drive = true;
  // The components from the host's root: the working directory's as the host gave them, then
  // the typed ones as typed (so a file to create gets the name the user wrote).
  std::vector<std::string> host_components;
  // host_components before this index came from the working directory and exist as they are.
  std::size_t first_typed = 0;

  std::string host_path() const;
};

// True when the rules need the working directory: a relative path on the current drive. The
// caller asks the host only then.
bool needs_current_directory(std::string_view typed) noexcept;

// host_directory is the host's working directory ("/" separated), used only when
// needs_current_directory(typed). drive_folder is the host folder that C:\ stands for, absolute
// and without links or dots; empty for the host's root.
NamedFile apply_name_rules(std::string_view typed, std::string_view host_directory,
                           std::string_view drive_folder = {}) noexcept;

}  // namespace veskar::textfile
