// Host files in memory for tests: records every call in order and can refuse an open, cut a
// write short (a disk with only so many bytes left) or fail any read, write, cut or close; the
// files themselves are those of the in-memory host below it.
// Free of GoogleTest so that fuzz targets and benchmarks can use it too.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/host_files.hpp"
#include "support/memory_host_files.hpp"

namespace veskar::testing {

class RecordingHostFiles final : public MemoryHostFiles {
 public:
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

  std::vector<Call> calls;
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

  std::vector<Call> calls_of(Op op) const {
    std::vector<Call> found;
    for (const Call& call : calls) {
      if (call.op == op) found.push_back(call);
    }
    return found;
  }

  std::optional<std::string> current_directory() override {
    record({Op::current_directory, {}, 0});
    return MemoryHostFiles::current_directory();
  }

  platform::HostOpen open_existing(const std::string& path, platform::HostAccess access) override {
    record({Op::open_existing, path, 0});
    if (auto refusal = open_refusals.find(path); refusal != open_refusals.end()) {
      return {refusal->second, {}};
    }
    return MemoryHostFiles::open_existing(path, access);
  }

  platform::HostOpen create(const std::string& path) override {
    record({Op::create, path, 0});
    if (auto refusal = create_refusals.find(path); refusal != create_refusals.end()) {
      return {refusal->second, {}};
    }
    return MemoryHostFiles::create(path);
  }

  platform::HostTransfer read(HostHandle handle, std::span<std::uint8_t> into) override {
    record({Op::read, {}, into.size()});
    if (read_error != HostError::none) return {read_error, 0};
    return MemoryHostFiles::read(handle, into);
  }

  platform::HostTransfer read_at(HostHandle handle, std::uint64_t offset,
                                 std::span<std::uint8_t> into) override {
    record({Op::read_at, {}, into.size()});
    if (read_error != HostError::none) return {read_error, 0};
    return MemoryHostFiles::read_at(handle, offset, into);
  }

  platform::HostTransfer write(HostHandle handle, std::span<const std::uint8_t> bytes) override {
    record({Op::write, {}, bytes.size()});
    if (write_error != HostError::none) return {write_error, 0};
    std::size_t n = bytes.size();
    if (space_left) {
      n = std::min(n, *space_left);
      *space_left -= n;
    }
    const platform::HostTransfer written = MemoryHostFiles::write(handle, bytes.first(n));
    if (written.error != HostError::none) return written;
    return {n == bytes.size() ? HostError::none : HostError::no_space, n};
  }

  platform::HostResult cut_to_length_zero(HostHandle handle) override {
    record({Op::cut, {}, 0});
    if (cut_error != HostError::none) return cut_error;
    return MemoryHostFiles::cut_to_length_zero(handle);
  }

  platform::HostReplacement make_replacement(const std::string& path,
                                             HostHandle existing) override {
    record({Op::make_replacement, path, 0});
    if (!makes_replacements) {
      platform::HostReplacement refused;
      refused.error = HostError::access_denied;
      return refused;
    }
    return MemoryHostFiles::make_replacement(path, existing);
  }

  platform::HostResult replace(HostHandle handle, const std::string& path,
                               const std::string& target) override {
    record({Op::replace, path, 0});
    if (replace_error != HostError::none) {
      MemoryHostFiles::discard_replacement(handle, path);
      return replace_error;
    }
    return MemoryHostFiles::replace(handle, path, target);
  }

  void discard_replacement(HostHandle handle, const std::string& path) override {
    record({Op::discard_replacement, path, 0});
    MemoryHostFiles::discard_replacement(handle, path);
  }

  platform::HostDeviceInfo device_info(HostHandle handle) override {
    record({Op::device_info, {}, 0});
    return MemoryHostFiles::device_info(handle);
  }

  platform::HostResult close(HostHandle handle) override {
    record({Op::close, {}, 0});
    MemoryHostFiles::close(handle);
    return close_error;
  }

  std::optional<std::string> find_entry(const std::string& directory,
                                        std::string_view name) override {
    record({Op::find_entry, directory + "|" + std::string(name), 0});
    return MemoryHostFiles::find_entry(directory, name);
  }

  platform::HostDeviceInfo identify(const std::string& path) override {
    record({Op::identify, path, 0});
    return MemoryHostFiles::identify(path);
  }

 private:
  void record(Call call) {
    if (recording) calls.push_back(std::move(call));
  }
};

}  // namespace veskar::testing
