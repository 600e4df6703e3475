// Host files through the POSIX file calls: a POSIX process's own, and the page's, whose runtime
// gives the same calls over its in-memory file system.
#pragma once

#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/host_files.hpp"

namespace veskar::platform {

class PosixHostFiles final : public HostFiles {
 public:
  // `held` are the descriptors the program holds for itself (held_by_program).
  explicit PosixHostFiles(std::string drive_folder = {}, std::vector<int> held = {STDIN_FILENO})
      : drive_folder_(std::move(drive_folder)), held_(std::move(held)) {}

  std::optional<std::string> current_directory() override;
  HostOpen open_existing(const std::string& path, HostAccess access) override;
  HostOpen create(const std::string& path) override;
  HostTransfer read(HostHandle handle, std::span<std::uint8_t> into) override;
  HostTransfer read_at(HostHandle handle, std::uint64_t offset,
                       std::span<std::uint8_t> into) override;
  HostTransfer write(HostHandle handle, std::span<const std::uint8_t> bytes) override;
  HostResult cut_to_length_zero(HostHandle handle) override;
  HostReplacement make_replacement(const std::string& path, HostHandle existing) override;
  HostResult replace(HostHandle handle, const std::string& path,
                     const std::string& target) override;
  void discard_replacement(HostHandle handle, const std::string& path) override;
  HostDeviceInfo device_info(HostHandle handle) override;
  HostResult close(HostHandle handle) override;
  std::optional<std::string> find_entry(const std::string& directory,
                                        std::string_view name) override;
  HostDeviceInfo identify(const std::string& path) override;
  bool held_by_program(const HostDeviceInfo& file) override;
  std::string_view drive_folder() const override { return drive_folder_; }
  std::string port_path(std::string_view port) const override;
  std::string reason(HostCode code) const override;

 private:
  std::string drive_folder_;
  std::vector<int> held_;
};

// The folder that `named` (the value of VESKAR_DRIVE_C, or null) names, as
// drive_folder_from_environment gives it: resolved through its links, else made absolute.
std::string resolved_drive_folder(const char* named);

}  // namespace veskar::platform
