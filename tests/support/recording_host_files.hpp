// Host files in memory for tests: records every call in order and can refuse an open, cut a
// write short (a disk with only so many bytes left) or fail any read, write, cut or close.
// Free of GoogleTest so that fuzz targets and benchmarks can use it too.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host_files.hpp"

namespace veskar::testing {

class RecordingHostFiles final : public platform::HostFiles {
 public:
  using HostError = platform::HostError;
  using HostHandle = platform::HostHandle;

  enum class Op {
    current_directory,
    open_existing,
    create,
    read,
    read_at,
    write,
    cut,
    make_replacement,
    replace,
    discard_replacement,
    device_info,
    close,
    find_entry,
    identify
  };

  struct Call {
    Op op;
    std::string path;  // open_existing, create, find_entry
    std::size_t size;  // read: asked for; write: given
    friend bool operator==(const Call&, const Call&) = default;
  };

  struct File {
    std::string bytes;
    bool character_device = false;  // reads consume, writes append
    std::uint64_t inode = 0;
    std::size_t consumed = 0;  // a character device's bytes already read
    // The size that device information tells, when it is not the size of the bytes (a file
    // that changes after the size was asked, a host's pseudo file).
    std::optional<std::size_t> size_told;
  };

  std::vector<Call> calls;
  std::map<std::string, File> files;
  std::set<std::string> directories{"/"};
  // Files the program holds for itself (its standard input, say): no target may be one.
  std::set<std::string> held;
  std::string working_directory = "/home/sysop";
  bool recording = true;

  // Refusals: an open_existing or create of the path fails with the error.
  std::map<std::string, HostError> open_refusals;
  std::map<std::string, HostError> create_refusals;
  // A disk with this many bytes left: a write beyond it is cut short.
  std::optional<std::size_t> space_left;
  HostError read_error = HostError::none;
  HostError write_error = HostError::none;
  HostError cut_error = HostError::none;
  HostError close_error = HostError::none;
  // A file to write that exists is written into a new file beside it, put in its place at the
  // end; unless the host cannot make one (a directory the user may not write in), or the put
  // fails.
  bool makes_replacements = true;
  HostError replace_error = HostError::none;

  RecordingHostFiles() { add_directory(working_directory); }

  void add_directory(const std::string& path) {
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
      directories.insert(path.substr(0, slash));
    }
    directories.insert(path);
  }

  File& add_file(const std::string& path, std::string bytes, bool character_device = false) {
    add_directory(parent_of(path));
    File& file = files[path];
    file.bytes = std::move(bytes);
    file.character_device = character_device;
    file.inode = ++next_inode_;
    return file;
  }

  std::vector<Call> calls_of(Op op) const {
    std::vector<Call> found;
    for (const Call& call : calls) {
      if (call.op == op) found.push_back(call);
    }
    return found;
  }

  std::size_t open_handles() const { return handles_.size(); }

  std::optional<std::string> current_directory() override {
    record({Op::current_directory, {}, 0});
    return working_directory;
  }

  platform::HostOpen open_existing(const std::string& path, platform::HostAccess) override {
    record({Op::open_existing, path, 0});
    if (auto refusal = open_refusals.find(path); refusal != open_refusals.end()) {
      return {refusal->second, {}};
    }
    if (!directories.contains(parent_of(path))) return {HostError::path_not_found, {}};
    if (directories.contains(path)) return open_handle(path, true);
    if (!files.contains(path)) return {HostError::not_found, {}};
    return open_handle(path, false);
  }

  platform::HostOpen create(const std::string& path) override {
    record({Op::create, path, 0});
    if (auto refusal = create_refusals.find(path); refusal != create_refusals.end()) {
      return {refusal->second, {}};
    }
    if (!directories.contains(parent_of(path))) return {HostError::path_not_found, {}};
    if (!files.contains(path)) add_file(path, {});
    return open_handle(path, false);
  }

  platform::HostTransfer read(HostHandle handle, std::span<std::uint8_t> into) override {
    record({Op::read, {}, into.size()});
    if (read_error != HostError::none) return {read_error, 0};
    Open& open = handles_.at(handle);
    File& file = files.at(open.path);
    std::size_t& from = file.character_device ? file.consumed : open.position;
    const std::size_t n =
        std::min(into.size(), file.bytes.size() - std::min(from, file.bytes.size()));
    for (std::size_t i = 0; i < n; ++i) into[i] = static_cast<std::uint8_t>(file.bytes[from + i]);
    from += n;
    return {HostError::none, n};
  }

  platform::HostTransfer read_at(HostHandle handle, std::uint64_t offset,
                                 std::span<std::uint8_t> into) override {
    record({Op::read_at, {}, into.size()});
    if (read_error != HostError::none) return {read_error, 0};
    const File& file = files.at(handles_.at(handle).path);
    const auto from = static_cast<std::size_t>(std::min<std::uint64_t>(offset, file.bytes.size()));
    const std::size_t n = std::min(into.size(), file.bytes.size() - from);
    for (std::size_t i = 0; i < n; ++i) into[i] = static_cast<std::uint8_t>(file.bytes[from + i]);
    return {HostError::none, n};
  }

  platform::HostTransfer write(HostHandle handle, std::span<const std::uint8_t> bytes) override {
    record({Op::write, {}, bytes.size()});
    if (write_error != HostError::none) return {write_error, 0};
    std::size_t n = bytes.size();
    if (space_left) {
      n = std::min(n, *space_left);
      *space_left -= n;
    }
    Open& open = handles_.at(handle);
    File& file = files.at(open.path);
    const std::string text(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
    if (file.character_device) {
      file.bytes += text;
    } else {
      if (file.bytes.size() < open.position + n) file.bytes.resize(open.position + n);
      file.bytes.replace(open.position, n, text);
      open.position += n;
    }
    return {n == bytes.size() ? HostError::none : HostError::no_space, n};
  }

  platform::HostResult cut_to_length_zero(HostHandle handle) override {
    record({Op::cut, {}, 0});
    if (cut_error != HostError::none) return cut_error;
    files.at(handles_.at(handle).path).bytes.clear();
    return HostError::none;
  }

  // A file with other hard links (another path with its inode) keeps its name's file.
  platform::HostReplacement make_replacement(const std::string& path,
                                             HostHandle existing) override {
    record({Op::make_replacement, path, 0});
    const std::uint64_t inode = files.at(handles_.at(existing).path).inode;
    const bool linked = std::count_if(files.begin(), files.end(), [&](const auto& file) {
                          return file.second.inode == inode;
                        }) > 1;
    platform::HostReplacement made;
    if (!makes_replacements || linked) {
      made.error = HostError::access_denied;
      return made;
    }
    made.path = path + ".veskar-unfinished-1";
    made.target = path;
    add_file(made.path, {});
    made.handle = open_handle(made.path, false).handle;
    return made;
  }

  platform::HostResult replace(HostHandle handle, const std::string& path,
                               const std::string& target) override {
    record({Op::replace, path, 0});
    handles_.erase(handle);
    if (replace_error != HostError::none) {
      files.erase(path);
      return replace_error;
    }
    files[target] = files.at(path);
    files.erase(path);
    return HostError::none;
  }

  void discard_replacement(HostHandle handle, const std::string& path) override {
    record({Op::discard_replacement, path, 0});
    handles_.erase(handle);
    files.erase(path);
  }

  platform::HostDeviceInfo device_info(HostHandle handle) override {
    record({Op::device_info, {}, 0});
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
    record({Op::close, {}, 0});
    handles_.erase(handle);
    return close_error;
  }

  std::optional<std::string> find_entry(const std::string& directory,
                                        std::string_view name) override {
    record({Op::find_entry, directory + "|" + std::string(name), 0});
    const std::string prefix = directory == "/" ? "/" : directory + "/";
    std::optional<std::string> loose;
    auto consider = [&](const std::string& path) {
      if (path.size() <= prefix.size() || path.compare(0, prefix.size(), prefix) != 0) return;
      const std::string entry = path.substr(prefix.size());
      if (entry.find('/') != std::string::npos) return;
      if (entry == name) loose = entry;
      if (!loose && platform::same_name_ignoring_case(entry, name)) loose = entry;
    };
    for (const auto& [path, file] : files) consider(path);
    for (const std::string& path : directories) consider(path);
    return loose;
  }

  // Drive C: is the root, unless a test names the folder it stands for.
  std::string drive;
  std::string_view drive_folder() const override { return drive; }
  // The refusals carry no number of the host's, so there are no words for them either.
  std::string reason(platform::HostCode) const override { return {}; }

  // The serial ports and printers as a Linux host names them, or none at all.
  bool has_ports = true;
  std::string port_path(std::string_view port) const override {
    if (!has_ports) return {};
    const std::string number(1, static_cast<char>(port.back() - 1));
    return (port.substr(0, 3) == "COM" ? "/dev/ttyS" : "/dev/lp") + number;
  }

  platform::HostDeviceInfo identify(const std::string& path) override {
    record({Op::identify, path, 0});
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

 private:
  struct Open {
    std::string path;
    std::size_t position = 0;
    bool directory = false;
  };

  static std::string parent_of(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
  }

  platform::HostOpen open_handle(const std::string& path, bool directory) {
    const HostHandle handle(next_handle_++);
    handles_[handle] = Open{path, 0, directory};
    return {HostError::none, handle};
  }

  void record(Call call) {
    if (recording) calls.push_back(std::move(call));
  }

  std::map<HostHandle, Open> handles_;
  std::intptr_t next_handle_ = 10;
  std::uint64_t next_inode_ = 0;
};

}  // namespace veskar::testing
