// The DOS name rules on a host without drives: what a typed path names, as the canonical path
// that open for writing compares, and as the host path that is opened. Pure: a breach comes back
// as a failure code for the caller to raise. The outcome's texts take memory; where it runs out,
// std::bad_alloc goes to the caller, which the run ends with as "Out of memory".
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
// A DOS name part holds eight bytes; a ninth begins the extension.
inline constexpr std::size_t kNamePart = 8;
// The longest canonical path a DOS path buffer holds, not counting the working directory.
inline constexpr std::size_t kCanonicalLimit = 129;

// Which rule a refused name breaks. The failure code says what the open raises; this says why,
// for a user who has to find another name.
enum class NameRule {
  none,
  empty,          // no path at all
  no_such_drive,  // a relative path on a drive other than C:
  refused_byte,   // below 0x20, 0x7F and above, or one of "+,:;<=>[]|
  wildcard,       // "*" or "?" in the last component
  above_root,     // ".." above the root, or above the top of the drive folder
  dots,           // a third "." in a row, or a name byte straight after ".."
  second_dot,     // a component holds a second "."
  // A name part of more than eight bytes gets a "." before its ninth byte, and a "." typed later
  // in that component is then a second one.
  second_dot_after_long_name,
  too_long,  // more than 129 bytes, the drive and the typed components counted
};

struct NameBreach {
  NameRule rule = NameRule::none;
  // Offsets in the typed path: the byte that breaks the rule (for too_long, the end), and the
  // component it lies in.
  std::size_t at = 0;
  std::size_t component = 0;
  std::size_t component_length = 0;
  // second_dot_after_long_name: the ninth byte of the name part, where the "." went in.
  std::size_t inserted_at = 0;
  // too_long: the bytes counted against the limit.
  std::size_t counted = 0;
};

struct NamedFile {
  FailureCode failure = FailureCode::none;
  NameBreach breach;  // set with failure when the name rules refuse the path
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
                           std::string_view drive_folder = {});

}  // namespace veskar::textfile
