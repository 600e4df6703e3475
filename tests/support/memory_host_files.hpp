// Host files kept in memory: folders and files under one root, answered by the host's rules
// (a name found exactly first, then without regard to the case of ASCII letters; a file made
// under the name as given; a folder opened but never read or written; the program's own files
// told by their identity), without a single call to the system. A fuzz target then runs
// thousands of inputs a second, each on files of its own, and a test lays out its files in a
// line. The same file table stands above it as above the host's own files. The recording host
// (recording_host_files.hpp) builds its call log and its refusals on this one. Free of
// GoogleTest so that fuzz targets and benchmarks can use it too.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "platform/host_files.hpp"

namespace veskar::testing {

class MemoryHostFiles : public platform::HostFiles {
 public:
  using HostError = platform::HostError;
  using HostHandle = platform::HostHandle;

  struct File {
    std::string bytes;
    bool character_device = false;  // reads consume, writes append
    std::uint64_t inode = 0;
    std::size_t consumed = 0;  // a character device's bytes already read
    // The size that device information tells, when it is not the size of the bytes (a file
    // that changes after the size was asked, a host's pseudo file).
    std::optional<std::size_t> size_told;
  };

  // By host path; looked up by views, as every open looks up the path's folder.
  std::map<std::string, File, std::less<>> files;
  std::set<std::string, std::less<>> directories{"/"};
  // Files the program holds for itself (its standard input, say): no target may be one.
  std::set<std::string> held;
  std::string working_directory = "/home/sysop";
  // Drive C: is the root, unless a test names the folder it stands for.
  std::string drive;
  // The serial ports and printers as a Linux host names them, or none at all.
  bool has_ports = true;

  MemoryHostFiles() { add_directory(working_directory); }

  // With every folder above it.
  void add_directory(std::string_view path) {
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
      directories.emplace(path.substr(0, slash));
    }
    directories.emplace(path);
  }

  // A file in its folder, with an identity of its own; an old one of that path is given the
  // bytes.
  File& add_file(const std::string& path, std::string bytes, bool character_device = false) {
    add_directory(parent_of(path));
    File& file = files.try_emplace(path).first->second;
    file.bytes = std::move(bytes);
    file.character_device = character_device;
    file.inode = ++next_inode_;
    return file;
  }

  // The host path of a name in the working directory, where a run looks for the map.
  std::string here(std::string_view name) const {
    return working_directory + "/" + std::string(name);
  }

  // The bytes of a file, nothing when there is none.
  std::optional<std::string> bytes_of(std::string_view path) const {
    const auto file = files.find(path);
    if (file == files.end()) return std::nullopt;
    return file->second.bytes;
  }

  std::size_t open_handles() const { return handles_.size(); }

  std::optional<std::string> current_directory() override { return working_directory; }

  platform::HostOpen open_existing(const std::string& path, platform::HostAccess) override {
    if (!directories.contains(parent_of(path))) return {HostError::path_not_found, {}};
    if (directories.contains(path)) return open_handle(path, true);
    if (!files.contains(path)) return {HostError::not_found, {}};
    return open_handle(path, false);
  }

  platform::HostOpen create(const std::string& path) override {
    if (!directories.contains(parent_of(path))) return {HostError::path_not_found, {}};
    if (directories.contains(path)) return {HostError::access_denied, {}};
    if (!files.contains(path)) add_file(path, {});
    return open_handle(path, false);
  }

  platform::HostTransfer read(HostHandle handle, std::span<std::uint8_t> into) override {
    Open& open = handles_.at(handle);
    if (open.directory) return {HostError::access_denied, 0};
    File& file = files.at(open.path);
    std::size_t& from = file.character_device ? file.consumed : open.position;
    const std::size_t n =
        std::min(into.size(), file.bytes.size() - std::min(from, file.bytes.size()));
    std::copy_n(file.bytes.begin() + static_cast<std::ptrdiff_t>(from), n, into.begin());
    from += n;
    return {HostError::none, n};
  }

  platform::HostTransfer read_at(HostHandle handle, std::uint64_t offset,
                                 std::span<std::uint8_t> into) override {
    const Open& open = handles_.at(handle);
    if (open.directory) return {HostError::access_denied, 0};
    const File& file = files.at(open.path);
    const auto from = static_cast<std::size_t>(std::min<std::uint64_t>(offset, file.bytes.size()));
    const std::size_t n = std::min(into.size(), file.bytes.size() - from);
    std::copy_n(file.bytes.begin() + static_cast<std::ptrdiff_t>(from), n, into.begin());
    return {HostError::none, n};
  }

  platform::HostTransfer write(HostHandle handle, std::span<const std::uint8_t> bytes) override {
    Open& open = handles_.at(handle);
    if (open.directory) return {HostError::access_denied, 0};
    File& file = files.at(open.path);
    const char* const text = reinterpret_cast<const char*>(bytes.data());
    if (file.character_device) {
      file.bytes.append(text, bytes.size());
    } else {
      if (file.bytes.size() < open.position + bytes.size()) {
        file.bytes.resize(open.position + bytes.size());
      }
      file.bytes.replace(open.position, bytes.size(), text, bytes.size());
      open.position += bytes.size();
    }
    return {HostError::none, bytes.size()};
  }

  platform::HostResult cut_to_length_zero(HostHandle handle) override {
    const Open& open = handles_.at(handle);
    if (open.directory) return HostError::access_denied;
    files.at(open.path).bytes.clear();
    return HostError::none;
  }

  // Made beside the file under a name of its own; a file with other hard links (another path
  // with its inode) keeps its name's file, and is written itself.
  platform::HostReplacement make_replacement(const std::string& path,
                                             HostHandle existing) override {
    const std::uint64_t inode = files.at(handles_.at(existing).path).inode;
    const bool linked = std::count_if(files.begin(), files.end(), [&](const auto& file) {
                          return file.second.inode == inode;
                        }) > 1;
    platform::HostReplacement made;
    if (linked) {
      made.error = HostError::access_denied;
      return made;
    }
    made.path = path + ".veskar-unfinished-1";
    made.target = path;
    // As a host makes it: memory that runs out leaves no file behind.
    add_file(made.path, {});
    try {
      made.handle = open_handle(made.path, false).handle;
    } catch (...) {
      files.erase(made.path);
      throw;
    }
    return made;
  }

  platform::HostResult replace(HostHandle handle, const std::string& path,
                               const std::string& target) override {
    handles_.erase(handle);
    files[target] = files.at(path);
    files.erase(path);
    return HostError::none;
  }

  void discard_replacement(HostHandle handle, const std::string& path) override {
    handles_.erase(handle);
    files.erase(path);
  }

  platform::HostDeviceInfo device_info(HostHandle handle) override {
    const Open& open = handles_.at(handle);
    platform::HostDeviceInfo info;
    info.directory = open.directory;
    if (!open.directory) {
      const File& file = files.at(open.path);
      info.character_device = file.character_device;
      info.inode = file.inode;
      if (!file.character_device) info.size = file.size_told.value_or(file.bytes.size());
    }
    info.device = 1;
    return info;
  }

  platform::HostResult close(HostHandle handle) override {
    handles_.erase(handle);
    return HostError::none;
  }

  std::optional<std::string> find_entry(const std::string& directory,
                                        std::string_view name) override {
    const std::string prefix = directory == "/" ? "/" : directory + "/";
    std::optional<std::string> loose;
    auto consider = [&](const std::string& path) {
      if (path.size() <= prefix.size() || path.compare(0, prefix.size(), prefix) != 0) return;
      const std::string_view entry = std::string_view(path).substr(prefix.size());
      if (entry.find('/') != std::string_view::npos) return;
      if (entry == name) loose = entry;
      if (!loose && platform::same_name_ignoring_case(entry, name)) loose = entry;
    };
    // The folder's entries lie together in the ordered paths, from its prefix on.
    for (auto file = files.lower_bound(prefix);
         file != files.end() && file->first.compare(0, prefix.size(), prefix) == 0; ++file) {
      consider(file->first);
    }
    for (auto folder = directories.lower_bound(prefix);
         folder != directories.end() && folder->compare(0, prefix.size(), prefix) == 0; ++folder) {
      consider(*folder);
    }
    return loose;
  }

  std::string_view drive_folder() const override { return drive; }
  // The refusals carry no number of the host's, so there are no words for them either.
  std::string reason(platform::HostCode) const override { return {}; }

  std::string port_path(std::string_view port) const override {
    if (!has_ports) return {};
    const std::string number(1, static_cast<char>(port.back() - 1));
    return (port.substr(0, 3) == "COM" ? "/dev/ttyS" : "/dev/lp") + number;
  }

  platform::HostDeviceInfo identify(const std::string& path) override {
    if (directories.contains(path)) return {.directory = true, .device = 1};
    if (!directories.contains(parent_of(path))) return {.error = HostError::path_not_found};
    if (!files.contains(path)) return {.error = HostError::not_found};
    const File& file = files.at(path);
    return {.character_device = file.character_device, .device = 1, .inode = file.inode};
  }

  bool held_by_program(const platform::HostDeviceInfo& info) override {
    return std::any_of(held.begin(), held.end(), [&](const std::string& path) {
      return files.contains(path) && files.at(path).inode == info.inode;
    });
  }

 protected:
  static std::string_view parent_of(std::string_view path) {
    const auto slash = path.find_last_of('/');
    return slash == 0 || slash == std::string_view::npos ? "/" : path.substr(0, slash);
  }

 private:
  struct Open {
    std::string path;
    std::size_t position = 0;
    bool directory = false;
  };

  platform::HostOpen open_handle(const std::string& path, bool directory) {
    const HostHandle handle(next_handle_++);
    handles_[handle] = Open{path, 0, directory};
    return {HostError::none, handle};
  }

  std::map<HostHandle, Open> handles_;
  std::intptr_t next_handle_ = 10;
  std::uint64_t next_inode_ = 0;
};

}  // namespace veskar::testing
