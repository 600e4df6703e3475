// Host files: the few file operations that the numbered text files need of the host, each one
// host call (the name lookup excepted, which lists one directory). Nothing here raises: every
// refusal comes back as a HostError that says what it means, and the file layer decides which
// failure that is. A host checks for a request to end (safe_point) at the start of every open and
// read, which come between two lines of the target, so a long conversion ends at a safe point, and
// so does an open or a read that waits (a named pipe without its other end); a write checks only
// when the request interrupts it.
//
// Host paths are written with "/" between their components, from the host's root: "/home/me/X"
// on POSIX; on Windows the first component is the drive or the share ("/C:/BINK/X",
// "/\\server\share/X"), turned into the host's own form only where the host is called.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace veskar::platform {

// A file the host has opened: a descriptor on POSIX, a HANDLE on Windows, held as the host's
// own number; only the host's part looks inside.
class HostHandle {
 public:
  constexpr HostHandle() = default;  // no file
  constexpr explicit HostHandle(std::intptr_t value) : value_(value) {}

  constexpr bool valid() const { return value_ != kNone; }
  constexpr std::intptr_t value() const { return value_; }
  friend constexpr auto operator<=>(HostHandle, HostHandle) = default;

 private:
  // -1 is no descriptor, and INVALID_HANDLE_VALUE.
  static constexpr std::intptr_t kNone = -1;
  std::intptr_t value_ = kNone;
};

enum class HostError {
  none,
  not_found,          // the file itself does not exist
  path_not_found,     // a directory on the path is missing or is not a directory
  access_denied,      // permissions, an immutable file, a directory where a file was asked
  sharing_violation,  // a lock held by someone else
  read_only,          // the filesystem is mounted read-only: the write-protected disk
  no_space,           // the filesystem or the quota is full
  no_handles,         // the process or the system has no free file handle
  io_error,           // the medium or the device failed
  other,
};

enum class HostAccess { read, write };

// The host's own number for a refusal, beside its category: errno on POSIX (and in the page,
// whose runtime gives the POSIX numbers), the Win32 error code on Windows; 0 when the host gave
// none. Only the host's part reads it, to say the reason in the host's own words (reason()).
using HostCode = std::int32_t;

// What a call that moves no bytes and opens nothing came to.
struct HostResult {
  constexpr HostResult(HostError refusal = HostError::none, HostCode number = 0)
      : error(refusal), code(number) {}

  HostError error;
  HostCode code;
};

// The number shares the eight bytes of the category, so that what the calls of every line return
// still fits two registers.
struct HostOpen {
  constexpr HostOpen() = default;
  constexpr HostOpen(HostError refusal, HostHandle opened, HostCode number = 0)
      : error(refusal), code(number), handle(opened) {}

  HostError error = HostError::none;
  HostCode code = 0;
  HostHandle handle;
};

struct HostTransfer {
  constexpr HostTransfer() = default;
  constexpr HostTransfer(HostError refusal, std::size_t moved, HostCode number = 0)
      : error(refusal), code(number), bytes(moved) {}

  HostError error = HostError::none;
  HostCode code = 0;
  std::size_t bytes = 0;  // bytes moved before the error, if any
};

struct HostDeviceInfo {
  HostError error = HostError::none;
  HostCode code = 0;
  // A byte stream rather than a file with a length: a character device, a pipe or a socket.
  bool character_device = false;
  bool directory = false;
  // With inode, the identity of the host file: the device and inode numbers on POSIX, the
  // volume serial number and the file index on Windows.
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  // The file's length as the host knows it at this moment; 0 for a byte stream, and for the
  // files of a host's pseudo filesystems, whose reads nonetheless yield bytes.
  std::uint64_t size = 0;
};

// A new file made beside an existing one, to be written in its place (make_replacement).
struct HostReplacement {
  HostError error = HostError::none;  // none: made; anything else: nothing was made
  HostCode code = 0;
  HostHandle handle;
  std::string path;    // the new file
  std::string target;  // the file it is to take the place of: the one the name leads to
};

// Every call is the host's to answer, none has a default: a stand-in or a wrapper answers each
// one, so that a guard of the host's is never passed over unseen.
class HostFiles {
 public:
  virtual ~HostFiles() = default;

  // The working directory as a host path; nullopt when the host cannot tell (the directory was
  // removed, for example).
  virtual std::optional<std::string> current_directory() = 0;
  // Opens an existing file; never creates, never truncates.
  virtual HostOpen open_existing(const std::string& path, HostAccess access) = 0;
  // Creates a file for writing, or opens an existing one without truncating it.
  virtual HostOpen create(const std::string& path) = 0;
  // Up to into.size() bytes; zero bytes is the end of the file.
  virtual HostTransfer read(HostHandle handle, std::span<std::uint8_t> into) = 0;
  // Up to into.size() bytes of a disk file from `offset`, the place where read goes on left as
  // it was: a look ahead. Zero bytes is the end of the file.
  virtual HostTransfer read_at(HostHandle handle, std::uint64_t offset,
                               std::span<std::uint8_t> into) = 0;
  // All of the bytes unless an error stops it; a full disk shows as bytes < size().
  virtual HostTransfer write(HostHandle handle, std::span<const std::uint8_t> bytes) = 0;
  virtual HostResult cut_to_length_zero(HostHandle handle) = 0;
  // A new, empty file to be written in the place of the existing file `path`, open as
  // `existing`, so that the old one keeps every byte until the new one is whole: in the
  // directory of the file that the path leads to through its links (the links stay links), with
  // its mode and owner, under a name that says what it is. Refused, with nothing made, where the
  // new file would not be the same file to its users (it has other hard links, its owner cannot
  // be kept) or cannot be made (a directory the user may not write in); the caller then writes
  // the file itself.
  virtual HostReplacement make_replacement(const std::string& path, HostHandle existing) = 0;
  // Puts a replacement in its target's place: its bytes on the disk first, then one step that
  // renames it over the target, so that the target is at every moment the old file or the new
  // one whole, also after a crash or a power cut. The handle is closed whatever comes of it; a
  // refusal removes the replacement and leaves the target as it was.
  virtual HostResult replace(HostHandle handle, const std::string& path,
                             const std::string& target) = 0;
  // Closes and removes a replacement that is not to take its target's place.
  virtual void discard_replacement(HostHandle handle, const std::string& path) = 0;
  virtual HostDeviceInfo device_info(HostHandle handle) = 0;
  virtual HostResult close(HostHandle handle) = 0;
  // The entry of directory whose name equals name exactly, else one that equals it without
  // regard to ASCII case; nullopt when there is neither (or the directory cannot be listed).
  virtual std::optional<std::string> find_entry(const std::string& directory,
                                                std::string_view name) = 0;
  // The host folder that the drive C: stands for: a host path without links or dots; empty when
  // it is the host's root.
  virtual std::string_view drive_folder() const = 0;
  // The host's own device for a serial port or a printer of the PC ("COM1", "COM2", "LPT1" to
  // "LPT3"), opened as a file; empty where the host has none.
  virtual std::string port_path(std::string_view port) const = 0;
  // The file a path names (links followed), looked at without opening it; only the error and the
  // identity are meaningful. A host that cannot tell says `other`.
  virtual HostDeviceInfo identify(const std::string& path) = 0;
  // Whether the file is one that the program holds open for itself: its standard input, output
  // or error (unless that is a device such as a terminal), its own wake-up pipe. A file opened
  // for writing must be none of them: writing the pipe that carries the answers, or the
  // program's own, blocks for good once the pipe is full, an answers file would be emptied while
  // it is read, standard output's file would get the lines over what the program shows, and
  // standard error's the line said after a failure over the lines written.
  virtual bool held_by_program(const HostDeviceInfo& file) = 0;
  // The host's own words for a refusal's number ("No such file or directory"), with no full stop
  // at the end; empty for 0, and where the host has no words for it.
  virtual std::string reason(HostCode code) const = 0;
};

// Two names alike without regard to the case of ASCII letters, as find_entry compares them.
bool same_name_ignoring_case(std::string_view a, std::string_view b) noexcept;

// The host's own files, with drive C: standing for drive_folder (empty: the host's default,
// the root of its file system or the Windows drive C:). Defined by each host's part.
std::unique_ptr<HostFiles> open_host_files(std::string drive_folder = {});

// The folder named by the environment variable VESKAR_DRIVE_C, for a mailer that lives in a
// DOS emulator's drive folder: resolved against the working directory at start and through its
// links, as the host reports working directories; kept as given (and made absolute) when it
// cannot be resolved, so that the paths on C: fail as on a missing drive folder would. Empty
// when the variable is unset or empty, or names the host's root. Defined by each host's part.
std::string drive_folder_from_environment();

}  // namespace veskar::platform
