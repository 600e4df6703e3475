#include "explain/check_reads.hpp"

#include <algorithm>
#include <new>
#include <utility>

namespace veskar::explain {
namespace {

using platform::HostError;
using platform::HostHandle;

Unread byte_stream(const platform::HostDeviceInfo& info) {
  return info.named_pipe ? Unread::named_pipe : Unread::device;
}

}  // namespace

void give_up_if_out_of_memory(const textfile::FileFailure& failure) {
  if (failure.cause == textfile::FileCause::memory) throw std::bad_alloc();
}

platform::HostOpen CheckReads::leave_unread(Unread why, const std::string& path,
                                            std::uint64_t size) {
  unread_ = UnreadFile{why, path, size};
  return {HostError::other, {}};
}

// Looked at before it is opened, so that a named pipe is not opened at all: its writer, if one
// waits, would take the open for the conversion's and write into it. Looked at again once open,
// as the file may have been another a moment before.
platform::HostOpen CheckReads::open_existing(const std::string& path, platform::HostAccess access) {
  if (access == platform::HostAccess::write) return refused();
  if (const platform::HostDeviceInfo info = host_.identify(path);
      info.error == HostError::none && info.character_device) {
    return leave_unread(byte_stream(info), path);
  }
  // Its room is taken before the host is asked: once open, nothing may fail before it is noted.
  Open file{{}, path, 0, 0, std::nullopt};
  if (cut_ && cut_->host_path == path) file.cut = cut_->size;
  open_.reserve(open_.size() + 1);
  const platform::HostOpen opened = host_.open_existing(path, platform::HostAccess::look);
  if (opened.error != HostError::none) return opened;
  const platform::HostDeviceInfo info = host_.device_info(opened.handle);
  if (info.error == HostError::none && (info.character_device || info.size > most_of_a_file_)) {
    host_.close(opened.handle);
    return info.character_device ? leave_unread(byte_stream(info), path)
                                 : leave_unread(Unread::too_large, path, info.size);
  }
  file.handle = opened.handle;
  open_.push_back(std::move(file));
  return opened;
}

CheckReads::Open* CheckReads::open_file(HostHandle handle) {
  const auto file = std::find_if(open_.begin(), open_.end(),
                                 [&](const Open& open) { return open.handle == handle; });
  return file == open_.end() ? nullptr : &*file;
}

platform::HostTransfer CheckReads::counted(Open& file, std::uint64_t& count,
                                           const platform::HostTransfer& got) {
  if (got.error == HostError::would_wait) {
    leave_unread(Unread::would_wait, file.host_path);
    return {HostError::other, 0};
  }
  count += got.bytes;
  read_in_all_ += got.bytes;
  if (count > most_of_a_file_) {
    leave_unread(Unread::endless, file.host_path);
    return {HostError::other, 0};
  }
  if (read_in_all_ > most_in_all_) {
    leave_unread(Unread::enough_read, file.host_path);
    return {HostError::other, 0};
  }
  return got;
}

namespace {

// The smaller of a span's size and a count of bytes left, which fits the span's size type on a
// 32-bit host too.
std::size_t fitted(std::size_t size, std::uint64_t left) {
  return left < size ? static_cast<std::size_t>(left) : size;
}

}  // namespace

// A file cut short ends at the cut for both ways of reading it.
platform::HostTransfer CheckReads::read(HostHandle handle, std::span<std::uint8_t> into) {
  Open* const file = open_file(handle);
  if (!file) return host_.read(handle, into);
  if (file->cut) into = into.first(fitted(into.size(), *file->cut - file->read));
  return counted(*file, file->read,
                 into.empty() ? platform::HostTransfer{} : host_.read(handle, into));
}

platform::HostTransfer CheckReads::read_at(HostHandle handle, std::uint64_t offset,
                                           std::span<std::uint8_t> into) {
  Open* const file = open_file(handle);
  if (!file) return host_.read_at(handle, offset, into);
  if (file->cut) {
    const std::uint64_t left = *file->cut - std::min(offset, *file->cut);
    into = into.first(fitted(into.size(), left));
  }
  return counted(*file, file->read_ahead,
                 into.empty() ? platform::HostTransfer{} : host_.read_at(handle, offset, into));
}

platform::HostResult CheckReads::close(HostHandle handle) {
  std::erase_if(open_, [&](const Open& open) { return open.handle == handle; });
  return host_.close(handle);
}

}  // namespace veskar::explain
