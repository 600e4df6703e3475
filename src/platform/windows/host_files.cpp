#include "platform/windows/host_files.hpp"

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/signals.hpp"
#include "platform/windows/win32.hpp"
#include "platform/windows/write_fully.hpp"

namespace veskar::platform {
namespace {

using windows::final_path;
using windows::narrow;
using windows::wide;
using windows::windows_path;

// Not in every SDK's headers.
constexpr DWORD kDiskQuotaExceeded = 1295;

HostError error_of(DWORD code) noexcept {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
      return HostError::not_found;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_CANT_RESOLVE_FILENAME:
      return HostError::path_not_found;
    case ERROR_ACCESS_DENIED:
    case ERROR_CANNOT_MAKE:
      return HostError::access_denied;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return HostError::sharing_violation;
    case ERROR_WRITE_PROTECT:
      return HostError::read_only;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case kDiskQuotaExceeded:
      return HostError::no_space;
    case ERROR_TOO_MANY_OPEN_FILES:
      return HostError::no_handles;
    case ERROR_NOT_READY:
    case ERROR_CRC:
    case ERROR_SEEK:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_WRITE_FAULT:
    case ERROR_READ_FAULT:
    case ERROR_GEN_FAILURE:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_IO_DEVICE:
      return HostError::io_error;
    default:
      return HostError::other;
  }
}

HostCode code_of(DWORD error) noexcept {
  return static_cast<HostCode>(error);
}

HostOpen refused_open(DWORD error) noexcept {
  return {error_of(error), {}, code_of(error)};
}

HostDeviceInfo refused_info(DWORD error) noexcept {
  return {.error = error_of(error), .code = code_of(error)};
}

HANDLE handle_of(HostHandle handle) noexcept {
  return reinterpret_cast<HANDLE>(handle.value());
}

HostHandle host_handle(HANDLE handle) noexcept {
  return HostHandle(reinterpret_cast<std::intptr_t>(handle));
}

// A file being read may be opened for writing too, by this program or another; one being written
// may be read, and replaced: the new file written for it takes its place at the end while the
// old one is still open. What another program's open denies fails with a sharing violation.
constexpr DWORD kShareWhileReading = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr DWORD kShareWhileWriting = FILE_SHARE_READ | FILE_SHARE_DELETE;

// The attributes of an old file that the new one written for it takes.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// The name of a replacement says what it is, for one that a crash leaves behind; the process
// number keeps two runs apart, and a number behind it one left by a run before.
constexpr std::string_view kUnfinished = ".veskar-unfinished-";
constexpr int kReplacementNames = 100;

HostReplacement not_made(DWORD error) {
  HostReplacement none;
  none.error = error == NO_ERROR ? HostError::access_denied : error_of(error);
  none.code = code_of(error);
  return none;
}

HostOpen open_with(const std::string& path, DWORD access, DWORD share, DWORD disposition) {
  const HANDLE handle = ::CreateFileW(windows_path(path).c_str(), access, share, nullptr,
                                      disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return refused_open(::GetLastError());
  return {HostError::none, host_handle(handle)};
}

HostDeviceInfo info_of(HANDLE handle) {
  HostDeviceInfo result;
  switch (::GetFileType(handle)) {
    case FILE_TYPE_CHAR:
    case FILE_TYPE_PIPE:
      result.character_device = true;
      return result;
    case FILE_TYPE_DISK:
      break;
    default:
      if (const DWORD error = ::GetLastError(); error != NO_ERROR) {
        result.error = error_of(error);
        result.code = code_of(error);
      }
      result.character_device = true;
      return result;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(handle, &info)) return refused_info(::GetLastError());
  result.directory = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  result.device = info.dwVolumeSerialNumber;
  result.inode = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  if (!result.directory)
    result.size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  return result;
}

std::string joined(const std::string& directory, std::string_view name) {
  return (directory.empty() || directory.back() == '/' ? directory : directory + "/") +
         std::string(name);
}

// A file or directory opened only to be looked at: no access, every sharing allowed.
HANDLE open_to_look_at(const std::wstring& path) {
  return ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// The directory's final path, where the host can tell it.
std::optional<std::string> resolved_directory(const std::wstring& path) {
  const HANDLE handle = open_to_look_at(path);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  const std::wstring final = final_path(handle);
  ::CloseHandle(handle);
  if (final.empty()) return std::nullopt;
  return windows::host_path_of(final);
}

// What the host tells of a file that the program holds: its volume serial number and file
// index, or the file index alone.
struct HeldIdentity {
  bool number_known = false;
  bool volume_known = false;
  std::uint64_t volume = 0;
  std::uint64_t number = 0;
};

HeldIdentity known(std::uint64_t volume, std::uint64_t number) {
  return {.number_known = true, .volume_known = true, .volume = volume, .number = number};
}

// A handle that the program was given may not answer for its volume: wine's, for a file
// redirected from the POSIX side, tells neither the volume nor its final path. The final path is
// asked next, and opened to be identified; then the file's number alone, on a volume not known.
HeldIdentity identity_of_held(HANDLE handle) {
  if (const HostDeviceInfo info = info_of(handle); info.error == HostError::none) {
    return known(info.device, info.inode);
  }
  if (const std::wstring path = final_path(handle); !path.empty()) {
    if (const HANDLE again = open_to_look_at(path); again != INVALID_HANDLE_VALUE) {
      const HostDeviceInfo info = info_of(again);
      ::CloseHandle(again);
      if (info.error == HostError::none) return known(info.device, info.inode);
    }
  }
  FILE_ID_INFO id{};
  if (!::GetFileInformationByHandleEx(handle, FileIdInfo, &id, sizeof id)) return {};
  // The file index's 64 bits are the identifier's low ones.
  std::uint64_t number = 0;
  std::memcpy(&number, id.FileId.Identifier, sizeof number);
  HeldIdentity held{.number_known = true, .number = number};
  if (id.VolumeSerialNumber != 0) {
    // The serial number of 32 bits that the file's information gives is the low half.
    held.volume_known = true;
    held.volume = id.VolumeSerialNumber & 0xFFFFFFFFu;
  }
  return held;
}

}  // namespace

WindowsHostFiles::WindowsHostFiles(std::string drive_folder)
    : drive_folder_(drive_folder.empty() ? "/C:" : std::move(drive_folder)) {}

std::optional<std::string> WindowsHostFiles::current_directory() {
  const DWORD size = ::GetCurrentDirectoryW(0, nullptr);
  if (size == 0) return std::nullopt;
  std::wstring path(size, L'\0');
  const DWORD length = ::GetCurrentDirectoryW(size, path.data());
  if (length == 0 || length >= size) return std::nullopt;
  path.resize(length);
  // As the file system names it, as POSIX gives it: the drive folder is compared with it.
  if (std::optional<std::string> resolved = resolved_directory(path)) return resolved;
  return windows::host_path_of(path);
}

HostOpen WindowsHostFiles::open_existing(const std::string& path, HostAccess access) {
  return access == HostAccess::read
             ? open_with(path, GENERIC_READ, kShareWhileReading, OPEN_EXISTING)
             : open_with(path, GENERIC_WRITE, kShareWhileWriting, OPEN_EXISTING);
}

HostOpen WindowsHostFiles::create(const std::string& path) {
  return open_with(path, GENERIC_WRITE, kShareWhileWriting, OPEN_ALWAYS);
}

HostTransfer WindowsHostFiles::read(HostHandle handle, std::span<std::uint8_t> into) {
  safe_point();
  DWORD got = 0;
  if (::ReadFile(handle_of(handle), into.data(), static_cast<DWORD>(into.size()), &got, nullptr)) {
    return {HostError::none, got};
  }
  const DWORD error = ::GetLastError();
  // The other end of a pipe has closed it: its end, as on POSIX.
  if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return {HostError::none, 0};
  return {error_of(error), 0, code_of(error)};
}

// A read at an offset moves a handle's file pointer as any read does: it is put back after.
HostTransfer WindowsHostFiles::read_at(HostHandle handle, std::uint64_t offset,
                                       std::span<std::uint8_t> into) {
  safe_point();
  const HANDLE file = handle_of(handle);
  LARGE_INTEGER here{};
  if (!::SetFilePointerEx(file, LARGE_INTEGER{}, &here, FILE_CURRENT)) {
    const DWORD error = ::GetLastError();
    return {error_of(error), 0, code_of(error)};
  }
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD got = 0;
  const bool read = ::ReadFile(file, into.data(), static_cast<DWORD>(into.size()), &got, &at);
  const DWORD error = read ? NO_ERROR : ::GetLastError();
  ::SetFilePointerEx(file, here, nullptr, FILE_BEGIN);
  if (read || error == ERROR_HANDLE_EOF) return {HostError::none, read ? got : 0};
  return {error_of(error), 0, code_of(error)};
}

HostTransfer WindowsHostFiles::write(HostHandle handle, std::span<const std::uint8_t> bytes) {
  const windows::Written put = windows::write_fully(handle_of(handle), bytes.data(), bytes.size());
  if (put.bytes == bytes.size()) return {HostError::none, put.bytes};
  // A write that takes nothing and reports nothing is a full disk.
  return {put.error == 0 ? HostError::no_space : error_of(put.error), put.bytes,
          code_of(put.error)};
}

HostResult WindowsHostFiles::cut_to_length_zero(HostHandle handle) {
  LARGE_INTEGER start{};
  if (!::SetFilePointerEx(handle_of(handle), start, nullptr, FILE_BEGIN) ||
      !::SetEndOfFile(handle_of(handle))) {
    const DWORD error = ::GetLastError();
    return {error_of(error), code_of(error)};
  }
  return HostError::none;
}

// Beside the file that the handle's final path names, links resolved. The old file must be one
// that may be replaced: another program that holds it without letting it be deleted keeps it
// where it is, and so does another hard link, which would keep the old bytes.
HostReplacement WindowsHostFiles::make_replacement(const std::string&, HostHandle existing) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(handle_of(existing), &info)) return not_made(::GetLastError());
  if (info.nNumberOfLinks != 1) return not_made(NO_ERROR);
  const std::wstring final = final_path(handle_of(existing));
  if (final.empty()) return not_made(NO_ERROR);
  const HANDLE deleting =
      ::CreateFileW(final.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (deleting == INVALID_HANDLE_VALUE) return not_made(::GetLastError());
  ::CloseHandle(deleting);
  HostReplacement made;
  made.target = windows::host_path_of(final);
  const std::string stem =
      made.target + std::string(kUnfinished) + std::to_string(::GetCurrentProcessId());
  for (int attempt = 0; attempt < kReplacementNames; ++attempt) {
    // Everything is made before the file is: nothing is left behind when memory runs out.
    made.path = attempt == 0 ? stem : stem + "-" + std::to_string(attempt);
    std::map<std::intptr_t, Pending> room;
    room.emplace(std::intptr_t{-1}, Pending{windows_path(made.path), windows_path(made.target)});
    auto names = room.extract(room.begin());
    const HANDLE handle = ::CreateFileW(
        names.mapped().path.c_str(), GENERIC_WRITE, kShareWhileWriting, nullptr, CREATE_NEW,
        (info.dwFileAttributes & kKeptAttributes) | FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
      return not_made(error);
    }
    made.handle = host_handle(handle);
    names.key() = made.handle.value();
    pending_.insert(std::move(names));
    return made;
  }
  return not_made(ERROR_FILE_EXISTS);
}

// The new file's bytes reach the disk (FlushFileBuffers), then MoveFileExW renames it over the old
// one in one step, waiting until the move is on the disk (MOVEFILE_WRITE_THROUGH). ReplaceFileW
// is not taken: where it cannot rename the new file, it has already moved the old one away, and
// without a backup name the old file is then gone, the new one under its own name.
HostResult WindowsHostFiles::replace(HostHandle handle, const std::string& path,
                                     const std::string& target) {
  const auto found = pending_.find(handle.value());
  const HANDLE file = handle_of(handle);
  DWORD error = ::FlushFileBuffers(file) ? NO_ERROR : ::GetLastError();
  if (!::CloseHandle(file) && error == NO_ERROR) error = ::GetLastError();
  const std::wstring from =
      found != pending_.end() ? std::move(found->second.path) : windows_path(path);
  const std::wstring to =
      found != pending_.end() ? std::move(found->second.target) : windows_path(target);
  if (found != pending_.end()) pending_.erase(found);
  if (error == NO_ERROR && !::MoveFileExW(from.c_str(), to.c_str(),
                                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    error = ::GetLastError();
  }
  if (error == NO_ERROR) return HostError::none;
  ::DeleteFileW(from.c_str());
  return {error_of(error), code_of(error)};
}

void WindowsHostFiles::discard_replacement(HostHandle handle, const std::string& path) {
  ::CloseHandle(handle_of(handle));
  if (const auto found = pending_.find(handle.value()); found != pending_.end()) {
    ::DeleteFileW(found->second.path.c_str());
    pending_.erase(found);
  } else {
    ::DeleteFileW(windows_path(path).c_str());
  }
}

HostDeviceInfo WindowsHostFiles::device_info(HostHandle handle) {
  return info_of(handle_of(handle));
}

HostDeviceInfo WindowsHostFiles::identify(const std::string& path) {
  const HANDLE handle = open_to_look_at(windows_path(path));
  if (handle == INVALID_HANDLE_VALUE) return refused_info(::GetLastError());
  const HostDeviceInfo info = info_of(handle);
  ::CloseHandle(handle);
  return info;
}

bool WindowsHostFiles::held_by_program(const HostDeviceInfo& file) {
  // The standard streams, when they are files: an answers file must not be emptied while it is
  // read, nor the file that takes what the program shows, or the line said after a failure, get
  // the lines over it. A pipe has no path that the name rules could reach, and a device neither
  // fills nor empties.
  if (file.character_device) return false;
  for (const DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
    const HANDLE handle = ::GetStdHandle(which);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) continue;
    if (::GetFileType(handle) != FILE_TYPE_DISK) continue;
    const HeldIdentity held = identity_of_held(handle);
    if (!held.number_known) return true;
    if (held.number == file.inode && (!held.volume_known || held.volume == file.device)) {
      return true;
    }
  }
  return false;
}

HostResult WindowsHostFiles::close(HostHandle handle) {
  if (::CloseHandle(handle_of(handle))) return HostError::none;
  const DWORD error = ::GetLastError();
  return {error_of(error), code_of(error)};
}

std::string WindowsHostFiles::reason(HostCode code) const {
  if (code == 0) return {};
  // The system's own text for the number, in the user's language, from its message table.
  std::array<wchar_t, 512> buffer{};
  const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, static_cast<DWORD>(code), 0, buffer.data(),
                                        static_cast<DWORD>(buffer.size()), nullptr);
  std::wstring_view text(buffer.data(), length);
  // It ends with a full stop and a line end.
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ' ||
                           text.back() == L'.')) {
    text.remove_suffix(1);
  }
  return narrow(text);
}

std::optional<std::string> WindowsHostFiles::find_entry(const std::string& directory,
                                                        std::string_view name) {
  // Windows finds names without regard to case already; the listing is for the names it does
  // not (a directory that was made case-sensitive).
  if (::GetFileAttributesW(windows_path(joined(directory, name)).c_str()) !=
      INVALID_FILE_ATTRIBUTES) {
    return std::string(name);
  }
  WIN32_FIND_DATAW entry{};
  const HANDLE listing = ::FindFirstFileW(windows_path(joined(directory, "*")).c_str(), &entry);
  if (listing == INVALID_HANDLE_VALUE) return std::nullopt;
  std::optional<std::string> found;
  do {
    if (std::string entry_name = narrow(entry.cFileName);
        same_name_ignoring_case(entry_name, name)) {
      found = std::move(entry_name);
      break;
    }
  } while (::FindNextFileW(listing, &entry));
  ::FindClose(listing);
  return found;
}

std::string WindowsHostFiles::port_path(std::string_view port) const {
  // The Win32 device namespace: the port itself, whatever the working directory.
  return "\\\\.\\" + std::string(port);
}

std::unique_ptr<HostFiles> open_host_files(std::string drive_folder) {
  return std::make_unique<WindowsHostFiles>(std::move(drive_folder));
}

std::string drive_folder_from_environment() {
  const DWORD size = ::GetEnvironmentVariableW(L"VESKAR_DRIVE_C", nullptr, 0);
  if (size <= 1) return {};
  std::wstring named(size, L'\0');
  named.resize(::GetEnvironmentVariableW(L"VESKAR_DRIVE_C", named.data(), size));
  if (named.empty()) return {};
  // Made absolute against the working directory, then resolved where it exists.
  const DWORD full_size = ::GetFullPathNameW(named.c_str(), 0, nullptr, nullptr);
  std::wstring full(full_size, L'\0');
  full.resize(::GetFullPathNameW(named.c_str(), full_size, full.data(), nullptr));
  if (full.empty()) full = named;
  if (std::optional<std::string> resolved = resolved_directory(full)) return *resolved;
  return windows::host_path_of(full);
}

}  // namespace veskar::platform
