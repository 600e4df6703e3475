// Host files through the Win32 file calls. Files are opened so that the program's own guard
// against writing a file it reads stays honest: a file read may be opened for writing as well
// (and is then refused as the same file, by its volume serial number and file index, before
// anything is written), while another program's open that denies sharing is a sharing
// violation, as on DOS with SHARE loaded.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "platform/host_files.hpp"

namespace veskar::platform {

class WindowsHostFiles final : public HostFiles {
 public:
  // `drive_folder` empty: drive C: is the Windows drive C:.
  explicit WindowsHostFiles(std::string drive_folder = {});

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
  // The Windows paths of each replacement made, by its handle: made with it, so that putting it
  // in place or removing it, at the end, takes no memory.
  struct Pending {
    std::wstring path;
    std::wstring target;
  };
  std::map<std::intptr_t, Pending> pending_;
};

}  // namespace veskar::platform
