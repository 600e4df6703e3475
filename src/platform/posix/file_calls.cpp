#include "platform/posix/file_calls.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "platform/posix/write_fully.hpp"
#include "platform/signals.hpp"

namespace veskar::platform {
namespace {

HostError error_of(int code) noexcept {
  switch (code) {
    case ENOENT:
      return HostError::not_found;
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG:
      return HostError::path_not_found;
    case EACCES:
    case EPERM:
    case EISDIR:
      return HostError::access_denied;
    case EAGAIN:
    case ETXTBSY:
    case EDEADLK:
    case ENOLCK:
      return HostError::sharing_violation;
    case EROFS:
      return HostError::read_only;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return HostError::no_space;
    case EMFILE:
    case ENFILE:
      return HostError::no_handles;
    case EIO:
    case ENXIO:
    case ENODEV:
      return HostError::io_error;
    default:
      return HostError::other;
  }
}

// ENOENT alone does not say whether the file or a directory before it is missing; the file
// layer needs to know ("File not found" against "Path not found"), so the directory is looked
// at, only on this refusal.
HostError open_error_of(int code, const std::string& path) {
  if (code != ENOENT) return error_of(code);
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return HostError::not_found;
  const std::string directory = slash == 0 ? "/" : path.substr(0, slash);
  struct stat info {};
  if (::stat(directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    return HostError::path_not_found;
  }
  return HostError::not_found;
}

// An open waits as long as a read may: a named pipe opens only once its other end is opened.
// So it is a safe point like a read, and a signal that interrupts it ends the run there.
HostOpen open_with(const std::string& path, int flags, mode_t mode = 0) {
  for (;;) {
    safe_point();
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY, mode);
    if (fd >= 0) return {HostError::none, HostHandle(fd)};
    // Taken before the directory is looked at, which may set errno again.
    if (const int code = errno; code != EINTR) return {open_error_of(code, path), {}, code};
  }
}

int fd_of(HostHandle handle) noexcept {
  return static_cast<int>(handle.value());
}

HostDeviceInfo info_of(const struct stat& info) noexcept {
  HostDeviceInfo result;
  result.character_device =
      S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode);
  result.named_pipe = S_ISFIFO(info.st_mode);
  result.directory = S_ISDIR(info.st_mode);
  result.device = static_cast<std::uint64_t>(info.st_dev);
  result.inode = static_cast<std::uint64_t>(info.st_ino);
  if (S_ISREG(info.st_mode) && info.st_size > 0) {
    result.size = static_cast<std::uint64_t>(info.st_size);
  }
  return result;
}

// The name of a replacement says what it is, for one that a crash or a SIGKILL leaves behind;
// the process number keeps two runs apart, and a number behind it one left by a run before.
constexpr std::string_view kUnfinished = ".veskar-unfinished-";
constexpr int kReplacementNames = 100;

HostReplacement not_made(HostError error, HostCode code = 0) {
  HostReplacement none;
  none.error = error;
  none.code = code;
  return none;
}

}  // namespace

std::optional<std::string> PosixHostFiles::current_directory() {
  // Asked at every open of a relative path, so the buffer is not cleared first: getcwd writes
  // the terminated path into it.
  std::array<char, PATH_MAX + 1> buffer;
  if (::getcwd(buffer.data(), buffer.size()) == nullptr) return std::nullopt;
  return std::string(buffer.data());
}

HostOpen PosixHostFiles::open_existing(const std::string& path, HostAccess access) {
  switch (access) {
    case HostAccess::read:
      return open_with(path, O_RDONLY);
    case HostAccess::look:
      return open_with(path, O_RDONLY | O_NONBLOCK);
    case HostAccess::write:
      break;
  }
  return open_with(path, O_WRONLY);
}

HostOpen PosixHostFiles::create(const std::string& path) {
  return open_with(path, O_WRONLY | O_CREAT, 0666);
}

HostTransfer PosixHostFiles::read(HostHandle handle, std::span<std::uint8_t> into) {
  for (;;) {
    safe_point();
    const ssize_t got = ::read(fd_of(handle), into.data(), into.size());
    if (got >= 0) return {HostError::none, static_cast<std::size_t>(got)};
    // Only a file opened to look at reads without waiting.
    if (errno == EAGAIN || errno == EWOULDBLOCK) return {HostError::would_wait, 0, errno};
    if (errno != EINTR) return {error_of(errno), 0, errno};
  }
}

HostTransfer PosixHostFiles::read_at(HostHandle handle, std::uint64_t offset,
                                     std::span<std::uint8_t> into) {
  for (;;) {
    safe_point();
    const ssize_t got =
        ::pread(fd_of(handle), into.data(), into.size(), static_cast<off_t>(offset));
    if (got >= 0) return {HostError::none, static_cast<std::size_t>(got)};
    if (errno != EINTR) return {error_of(errno), 0, errno};
  }
}

// A write is no safe point: it runs in the middle of a line (a full buffer), and a termination
// taken there would cut the target mid-line or leave it uncut. Only a write that the signal
// interrupts (a pipe that nobody empties) ends there, as it would never finish.
HostTransfer PosixHostFiles::write(HostHandle handle, std::span<const std::uint8_t> bytes) {
  const Written put = write_fully(fd_of(handle), reinterpret_cast<const char*>(bytes.data()),
                                  bytes.size(), ::write, safe_point);
  if (put.bytes == bytes.size()) return {HostError::none, put.bytes};
  // A write that takes nothing and reports nothing is a full disk.
  return {put.error == 0 ? HostError::no_space : error_of(put.error), put.bytes, put.error};
}

HostResult PosixHostFiles::cut_to_length_zero(HostHandle handle) {
  for (;;) {
    if (::ftruncate(fd_of(handle), 0) == 0) return HostError::none;
    if (errno != EINTR) return {error_of(errno), errno};
  }
}

HostReplacement PosixHostFiles::make_replacement(const std::string& path, HostHandle existing) {
  struct stat old {};
  if (::fstat(fd_of(existing), &old) != 0) return not_made(error_of(errno), errno);
  // Another hard link would keep the old bytes under its name.
  if (!S_ISREG(old.st_mode) || old.st_nlink != 1) return not_made(HostError::access_denied);
  const std::unique_ptr<char, void (*)(void*)> real(::realpath(path.c_str(), nullptr), std::free);
  if (!real) return not_made(error_of(errno), errno);
  HostReplacement made;
  made.target = real.get();
  const std::string stem = made.target + std::string(kUnfinished) + std::to_string(::getpid());
  for (int attempt = 0; attempt < kReplacementNames; ++attempt) {
    // Every name is made before the file is: nothing is left behind when memory runs out.
    made.path = attempt == 0 ? stem : stem + "-" + std::to_string(attempt);
    const HostOpen opened =
        open_with(made.path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, S_IRUSR | S_IWUSR);
    if (opened.error != HostError::none) {
      if (opened.code == EEXIST) continue;
      return not_made(opened.error, opened.code);
    }
    const int fd = fd_of(opened.handle);
    // The owner and the mode of the old file; where the owner cannot be given (another user's
    // file that the user may write), the file is written in place, where it keeps its owner.
    struct stat now {};
    bool carried_over = ::fstat(fd, &now) == 0;
    if (carried_over && (now.st_uid != old.st_uid || now.st_gid != old.st_gid)) {
      carried_over = ::fchown(fd, old.st_uid, old.st_gid) == 0;
    }
    if (carried_over) carried_over = ::fchmod(fd, old.st_mode & 07777) == 0;
    if (!carried_over) {
      const int code = errno;
      ::unlink(made.path.c_str());
      ::close(fd);
      return not_made(error_of(code), code);
    }
    made.handle = opened.handle;
    return made;
  }
  return not_made(HostError::sharing_violation, EEXIST);
}

namespace {

// The directory entry that a rename changed, on the disk: what a power cut after the rename
// finds. A file system that cannot sync a directory has nothing to sync; nothing is allocated,
// as the replace is done.
void sync_directory_of(const std::string& path) noexcept {
  std::array<char, PATH_MAX + 1> directory{};
  const std::size_t slash = path.find_last_of('/');
  const std::size_t length = slash == 0 ? 1 : slash;
  if (slash == std::string::npos || length >= directory.size()) return;
  std::memcpy(directory.data(), path.data(), length);
  const int fd = ::open(directory.data(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  while (::fsync(fd) != 0 && errno == EINTR) {
  }
  ::close(fd);
}

}  // namespace

HostResult PosixHostFiles::replace(HostHandle handle, const std::string& path,
                                   const std::string& target) {
  const int fd = fd_of(handle);
  int code = 0;
  // A file system that cannot sync a file (EINVAL) writes it as it can.
  while (::fsync(fd) != 0) {
    if (errno == EINTR) continue;
    if (errno != EINVAL) code = errno;
    break;
  }
  if (::close(fd) != 0 && errno != EINTR && code == 0) code = errno;
  if (code == 0 && ::rename(path.c_str(), target.c_str()) != 0) code = errno;
  if (code != 0) {
    ::unlink(path.c_str());
    return {error_of(code), code};
  }
  sync_directory_of(target);
  return HostError::none;
}

void PosixHostFiles::discard_replacement(HostHandle handle, const std::string& path) {
  ::close(fd_of(handle));
  ::unlink(path.c_str());
}

HostDeviceInfo PosixHostFiles::device_info(HostHandle handle) {
  struct stat info {};
  if (::fstat(fd_of(handle), &info) != 0) return {.error = error_of(errno), .code = errno};
  return info_of(info);
}

HostDeviceInfo PosixHostFiles::identify(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return {.error = error_of(errno), .code = errno};
  return info_of(info);
}

bool PosixHostFiles::held_by_program(const HostDeviceInfo& file) {
  // Both ends of a pipe are one host file, so either end stands for the pipe. A device (a
  // terminal, /dev/null) on a standard stream neither fills up nor has contents to lose: it may
  // be written as well.
  for (const int held : held_) {
    struct stat info {};
    if (held >= 0 && ::fstat(held, &info) == 0 && !S_ISCHR(info.st_mode) &&
        static_cast<std::uint64_t>(info.st_dev) == file.device &&
        static_cast<std::uint64_t>(info.st_ino) == file.inode) {
      return true;
    }
  }
  return false;
}

HostResult PosixHostFiles::close(HostHandle handle) {
  // Not retried on EINTR: Linux has released the descriptor whatever close reports, and a
  // second close could hit a descriptor opened meanwhile.
  if (::close(fd_of(handle)) == 0 || errno == EINTR) return HostError::none;
  return {error_of(errno), errno};
}

std::string PosixHostFiles::reason(HostCode code) const {
  if (code == 0) return {};
  std::array<char, 256> buffer{};
  // The C library has one of two strerror_r: the GNU one returns its text, which may be a
  // static one, the POSIX one fills the buffer and returns 0.
  struct Pick {
    const char* buffer;
    const char* operator()(const char* gnu) const { return gnu; }
    const char* operator()(int posix) const { return posix == 0 ? buffer : nullptr; }
  };
  const char* text = Pick{buffer.data()}(::strerror_r(code, buffer.data(), buffer.size()));
  return text == nullptr ? std::string() : std::string(text);
}

std::optional<std::string> PosixHostFiles::find_entry(const std::string& directory,
                                                      std::string_view name) {
  const std::string exact = (directory == "/" ? directory : directory + "/") + std::string(name);
  struct stat info {};
  if (::lstat(exact.c_str(), &info) == 0) return std::string(name);
  std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(directory.c_str()), ::closedir);
  if (!listing) return std::nullopt;
  while (const dirent* entry = ::readdir(listing.get())) {
    if (same_name_ignoring_case(entry->d_name, name)) return std::string(entry->d_name);
  }
  return std::nullopt;
}

std::string PosixHostFiles::port_path(std::string_view port) const {
  // COM1 is the first serial port, LPT1 the first printer.
  if (port.size() != 4 || port[3] < '1' || port[3] > '9') return {};
  const std::string number(1, static_cast<char>(port[3] - 1));
  if (port.substr(0, 3) == "COM") return "/dev/ttyS" + number;
  if (port.substr(0, 3) == "LPT") return "/dev/lp" + number;
  return {};
}

std::string resolved_drive_folder(const char* named) {
  if (named == nullptr || *named == '\0') return {};
  std::string folder;
  if (std::unique_ptr<char, void (*)(void*)> resolved(::realpath(named, nullptr), std::free);
      resolved) {
    folder = resolved.get();
  } else {
    folder = named;
    if (folder.front() != '/') {
      std::array<char, PATH_MAX + 1> here;
      if (::getcwd(here.data(), here.size()) != nullptr) {
        folder = std::string(here.data()) + "/" + folder;
      }
    }
  }
  while (!folder.empty() && folder.back() == '/') folder.pop_back();
  return folder;
}

}  // namespace veskar::platform
