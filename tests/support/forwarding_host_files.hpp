// The host's own files, as the program opens them, behind every call: a test, a benchmark or a
// fuzz target that looks at a call overrides it and hands it on through this class. Every call is
// handed on, so whatever is built on it meets each guard of the host's as the program does (the
// file a path names, the files the program holds for itself, the drive folder). Free of
// GoogleTest so that fuzz targets and benchmarks can use it too.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "platform/host_files.hpp"

namespace veskar::testing {

class ForwardingHostFiles : public platform::HostFiles {
 public:
  using HostHandle = platform::HostHandle;

  explicit ForwardingHostFiles(
      std::unique_ptr<platform::HostFiles> host = platform::open_host_files())
      : host_(std::move(host)) {}

  // The calls handed on that reach the host's system: all but those that only say what the host
  // knows already (the drive folder, a port's device, the words for a refusal).
  long host_calls() const { return host_calls_; }

  std::optional<std::string> current_directory() override {
    ++host_calls_;
    return host_->current_directory();
  }
  platform::HostOpen open_existing(const std::string& path, platform::HostAccess access) override {
    ++host_calls_;
    return host_->open_existing(path, access);
  }
  platform::HostOpen create(const std::string& path) override {
    ++host_calls_;
    return host_->create(path);
  }
  platform::HostTransfer read(HostHandle handle, std::span<std::uint8_t> into) override {
    ++host_calls_;
    return host_->read(handle, into);
  }
  platform::HostTransfer read_at(HostHandle handle, std::uint64_t offset,
                                 std::span<std::uint8_t> into) override {
    ++host_calls_;
    return host_->read_at(handle, offset, into);
  }
  platform::HostTransfer write(HostHandle handle, std::span<const std::uint8_t> bytes) override {
    ++host_calls_;
    return host_->write(handle, bytes);
  }
  platform::HostResult cut_to_length_zero(HostHandle handle) override {
    ++host_calls_;
    return host_->cut_to_length_zero(handle);
  }
  platform::HostReplacement make_replacement(const std::string& path,
                                             HostHandle existing) override {
    ++host_calls_;
    return host_->make_replacement(path, existing);
  }
  platform::HostResult replace(HostHandle handle, const std::string& path,
                               const std::string& target) override {
    ++host_calls_;
    return host_->replace(handle, path, target);
  }
  void discard_replacement(HostHandle handle, const std::string& path) override {
    ++host_calls_;
    host_->discard_replacement(handle, path);
  }
  platform::HostDeviceInfo device_info(HostHandle handle) override {
    ++host_calls_;
    return host_->device_info(handle);
  }
  platform::HostResult close(HostHandle handle) override {
    ++host_calls_;
    return host_->close(handle);
  }
  std::optional<std::string> find_entry(const std::string& directory,
                                        std::string_view name) override {
    ++host_calls_;
    return host_->find_entry(directory, name);
  }
  platform::HostDeviceInfo identify(const std::string& path) override {
    ++host_calls_;
    return host_->identify(path);
  }
  bool held_by_program(const platform::HostDeviceInfo& file) override {
    ++host_calls_;
    return host_->held_by_program(file);
  }
  std::string_view drive_folder() const override { return host_->drive_folder(); }
  std::string port_path(std::string_view port) const override { return host_->port_path(port); }
  std::string reason(platform::HostCode code) const override { return host_->reason(code); }

 private:
  std::unique_ptr<platform::HostFiles> host_;
  long host_calls_ = 0;
};

}  // namespace veskar::testing
