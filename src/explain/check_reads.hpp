// What veskar --check reads of a file: no more than a conversion could use in reasonable time,
// and never by waiting. The conversion reads what it is given to its end and waits where a file
// makes it wait (a named pipe without a writer, a device with no bytes yet); the check promises
// an end, so it looks at each file before it opens it, opens it to look at, and reads it no
// further than the limits below. A file it leaves unread is refused as the host would refuse
// it, and said in a finding of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/host_files.hpp"
#include "textfile/file_failure.hpp"

namespace veskar::explain {

// The most the check reads of one file: four times the most the program reads of a map at once,
// and thousands of times what a configuration holds. A conversion reads the map again for every
// line it shows, so a source this long takes it many minutes.
inline constexpr std::uint64_t kMostReadOfAFile = 64ull << 20;
// The most the check reads in all, a map that it cannot keep read again for every line included.
inline constexpr std::uint64_t kMostReadInAll = 256ull << 20;

// Why the check leaves a file unread, or stops reading it.
enum class Unread : std::uint8_t {
  named_pipe,   // its open waits for a writer, and what it carries is the conversion's to take
  device,       // a stream of bytes, which may never end or may wait for the next one
  too_large,    // it holds more than the check reads of a file
  endless,      // it gave more than the check reads of a file, though its size said less
  would_wait,   // a read would wait for bytes to come
  enough_read,  // the check has read as much as it reads in all
};

struct UnreadFile {
  Unread why;
  std::string host_path;
  std::uint64_t size = 0;  // what the host told, for a file too large
};

// Memory that runs out while the check reads is the check's limit, not the file's, and ends the
// check (std::bad_alloc) whatever the file: the conversion, which holds less, may well read it.
void give_up_if_out_of_memory(const textfile::FileFailure& failure);

class CheckReads final : public platform::HostFiles {
 public:
  explicit CheckReads(platform::HostFiles& host, std::uint64_t most_of_a_file = kMostReadOfAFile,
                      std::uint64_t most_in_all = kMostReadInAll)
      : host_(host), most_of_a_file_(most_of_a_file), most_in_all_(most_in_all) {}

  // From here on the file at `host_path` reads as its first `size` bytes, and ends there.
  void cut(std::string host_path, std::uint64_t size) { cut_ = Cut{std::move(host_path), size}; }

  // The file that this layer, not the host, refused last: taken once, so that a caller asks
  // after each failure whether it was the check's own limit.
  std::optional<UnreadFile> take_unread() {
    std::optional<UnreadFile> taken = std::move(unread_);
    unread_.reset();
    return taken;
  }

  std::optional<std::string> current_directory() override { return host_.current_directory(); }
  platform::HostOpen open_existing(const std::string& path, platform::HostAccess access) override;
  platform::HostOpen create(const std::string&) override { return refused(); }
  platform::HostTransfer read(platform::HostHandle handle, std::span<std::uint8_t> into) override;
  platform::HostTransfer read_at(platform::HostHandle handle, std::uint64_t offset,
                                 std::span<std::uint8_t> into) override;
  platform::HostTransfer write(platform::HostHandle, std::span<const std::uint8_t>) override {
    return {platform::HostError::access_denied, 0};
  }
  platform::HostResult cut_to_length_zero(platform::HostHandle) override {
    return platform::HostError::access_denied;
  }
  platform::HostReplacement make_replacement(const std::string&, platform::HostHandle) override {
    platform::HostReplacement refused;
    refused.error = platform::HostError::access_denied;
    return refused;
  }
  platform::HostResult replace(platform::HostHandle, const std::string&,
                               const std::string&) override {
    return platform::HostError::access_denied;
  }
  void discard_replacement(platform::HostHandle, const std::string&) override {}
  platform::HostDeviceInfo device_info(platform::HostHandle handle) override {
    return host_.device_info(handle);
  }
  platform::HostResult close(platform::HostHandle handle) override;
  std::optional<std::string> find_entry(const std::string& directory,
                                        std::string_view name) override {
    return host_.find_entry(directory, name);
  }
  std::string_view drive_folder() const override { return host_.drive_folder(); }
  std::string port_path(std::string_view port) const override { return host_.port_path(port); }
  platform::HostDeviceInfo identify(const std::string& path) override {
    return host_.identify(path);
  }
  bool held_by_program(const platform::HostDeviceInfo& file) override {
    return host_.held_by_program(file);
  }
  std::string reason(platform::HostCode code) const override { return host_.reason(code); }

 private:
  struct Open {
    platform::HostHandle handle;
    std::string host_path;
    std::uint64_t read = 0;
    std::uint64_t read_ahead = 0;      // to tell its line ends, apart from its reading
    std::optional<std::uint64_t> cut;  // where it ends
  };
  struct Cut {
    std::string host_path;
    std::uint64_t size;
  };
  Open* open_file(platform::HostHandle handle);
  // Counts what a read gave against the limits: the bytes as the host gave them, or a refusal
  // of this layer's.
  platform::HostTransfer counted(Open& file, std::uint64_t& count,
                                 const platform::HostTransfer& got);

  // The check writes nothing: a file to write is refused as access denied.
  static platform::HostOpen refused() { return {platform::HostError::access_denied, {}}; }
  platform::HostOpen leave_unread(Unread why, const std::string& path, std::uint64_t size = 0);

  platform::HostFiles& host_;
  std::uint64_t most_of_a_file_;
  std::uint64_t most_in_all_;
  std::vector<Open> open_;
  std::uint64_t read_in_all_ = 0;
  std::optional<UnreadFile> unread_;
  std::optional<Cut> cut_;
};

}  // namespace veskar::explain
