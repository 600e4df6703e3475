#include "textfile/file_table.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "textfile/device_table.hpp"
#include "textfile/file_record.hpp"
#include "textfile/host_failures.hpp"
#include "textfile/host_paths.hpp"
#include "textfile/line_reader.hpp"
#include "textfile/name_rules.hpp"

namespace veskar::textfile {
namespace {

using platform::HostAccess;
using platform::HostDeviceInfo;
using platform::HostError;
using platform::HostHandle;

constexpr int kFirstNumber = 1;
constexpr int kLastNumber = 255;

// Never sent to the console: its DOS driver took it as a control byte.
constexpr std::uint8_t kConsoleHeld = 0xFF;

bool same_file(const HostDeviceInfo& a, const HostDeviceInfo& b) {
  return a.device == b.device && a.inode == b.inode;
}

}  // namespace

struct FileTable::Impl {
  platform::HostFiles& host;
  ConsoleDevices devices;
  TextSpace space;
  std::array<std::unique_ptr<Record>, kLastNumber + 1> records;
  HostPaths paths{host};
  LineReader lines{host, devices, space};
  // Files that no open for writing may name, as typed.
  std::vector<std::string> kept_from_writing;
  // The last record released, kept for the next open: the pass opens and closes the map once
  // per source line, and its record (with the room for a whole file's bytes) need not be
  // allocated again every time.
  std::unique_ptr<Record> spare_record;

  Impl(platform::HostFiles& host_files, ConsoleDevices console, std::size_t text_space)
      : host(host_files), devices(std::move(console)), space(text_space) {}

  ~Impl() {
    // The end-of-run step has flushed what it could; here only the handles are given back.
    for (auto& record : records) {
      if (record && record->through_host()) host.close(record->handle);
    }
  }

  static bool valid_number(int number) { return number >= kFirstNumber && number <= kLastNumber; }

  std::unique_ptr<Record> new_record() {
    if (!spare_record) return std::make_unique<Record>();
    std::unique_ptr<Record> record = std::move(spare_record);
    static_cast<RecordState&>(*record) = RecordState{};
    return record;
  }

  Record& open_record(int number, Where where) {
    if (!valid_number(number) || !records[number]) {
      raise_failure(FailureCode::bad_file_name_or_number, where);
    }
    return *records[number];
  }

  void install(int number, std::unique_ptr<Record> record, Where where) {
    if (!space.charge(kRecordCost)) {
      if (record->through_host()) host.close(record->handle);
      raise_failure(FailureCode::out_of_memory, where);
    }
    records[number] = std::move(record);
  }

  // Drops a record whose host file has failed, so that close all files does not try it again.
  void release(int number) {
    Record& record = *records[number];
    if (record.through_host()) host.close(record.handle);
    if (spare_record) {
      records[number].reset();
    } else {
      spare_record = std::move(records[number]);
    }
    space.give_back(kRecordCost);
  }

  // --- opening -----------------------------------------------------------------------------

  // What the checks of an open, made before the host is asked, found the path to name: a device,
  // or a file with the name rules' outcome (valid until the next call on paths).
  struct CheckedPath {
    DeviceName device;
    const NamedPath* named = nullptr;
  };

  CheckedPath check_open(std::string_view path, int number, Where where) {
    if (path.empty()) raise_failure(FailureCode::bad_file_name_or_number, where);
    CheckedPath checked{find_device(path)};
    if (checked.device.device != Device::none) {
      if (FailureCode code = check_options(checked.device.device, checked.device.options);
          code != FailureCode::none) {
        raise_failure(code, where);
      }
    } else {
      const std::optional<std::string_view> directory = paths.directory_for(path);
      if (!directory) raise_failure(FailureCode::path_not_found, where);
      checked.named = &paths.named(path, *directory);
      if (checked.named->name.failure != FailureCode::none) {
        raise_failure(checked.named->name.failure, where);
      }
    }
    if (!valid_number(number)) raise_failure(FailureCode::bad_file_name_or_number, where);
    if (records[number]) raise_failure(FailureCode::file_already_open, where);
    return checked;
  }

  void open(std::string_view path, int number, Direction direction, Where where) {
    const CheckedPath checked = check_open(path, number, where);
    if (checked.device.device != Device::none) {
      open_device(checked.device.device, number, direction, where);
    } else if (direction == Direction::reading) {
      open_disk_for_reading(*checked.named, number, where);
    } else {
      open_disk_for_writing(*checked.named, number, where);
    }
  }

  // Each file is checked as its open checks it before the host is asked, and by the identity of
  // what it names now; the opens themselves then check again, as an open alone does. A file alone
  // needs no more than that.
  void open_for_writing(std::span<const WritingOpen> opens) {
    if (opens.size() > 1) check_for_writing(opens);
    for (const WritingOpen& file : opens) {
      open(file.path, file.number, Direction::writing, file.where);
    }
  }

  void check_for_writing(std::span<const WritingOpen> opens) {
    const std::vector<HostDeviceInfo> kept = kept_files();
    std::vector<PlannedFile> planned;
    planned.reserve(opens.size());
    for (const WritingOpen& file : opens) {
      const CheckedPath checked = check_open(file.path, file.number, file.where);
      if (!checked.named) continue;
      const NamedFile& name = checked.named->name;
      check_name_for_writing(name, planned, file.where);
      const std::optional<HostDeviceInfo> info = paths.identify(name);
      if (info && in_use(*info, kept, planned)) {
        raise_failure(FailureCode::file_already_open, file.where);
      }
      planned.push_back({name.canonical, info});
    }
  }

  void open_device(Device device, int number, Direction direction, Where where) {
    if (device == Device::pipe) raise_failure(FailureCode::device_unavailable, where);
    if (!(direction == Direction::reading ? serves_reading(device) : serves_writing(device))) {
      raise_failure(FailureCode::bad_file_mode, where);
    }
    auto record = new_record();
    record->direction = direction;
    record->device = device;
    if (std::string_view port = host_port(device); !port.empty()) {
      // A host without such a device has it unavailable, as a PC without the card.
      const std::string port_path = host.port_path(port);
      if (port_path.empty()) raise_failure(FailureCode::device_unavailable, where);
      const auto opened = host.open_existing(
          port_path, direction == Direction::reading ? HostAccess::read : HostAccess::write);
      if (opened.error != HostError::none) {
        raise_failure(host_failure(HostStep::open_device, opened.error), where);
      }
      record->handle = opened.handle;
      record->character_device = true;
      record->capacity = kDeviceBufferSize;
    }
    install(number, std::move(record), where);
  }

  // Device information for a handle just opened; a directory is an existing thing whose
  // access as a file is refused.
  HostDeviceInfo inspect(HostHandle handle, Where where) {
    const HostDeviceInfo info = host.device_info(handle);
    if (info.error != HostError::none || info.directory) {
      host.close(handle);
      raise_failure(FailureCode::path_file_access_error, where);
    }
    return info;
  }

  std::unique_ptr<Record> disk_record(const NamedFile& name, std::string_view host_path,
                                      Direction direction, HostHandle handle,
                                      const HostDeviceInfo& info) {
    auto record = new_record();
    record->host_path.assign(host_path);
    record->direction = direction;
    record->handle = handle;
    record->character_device = info.character_device;
    record->capacity = info.character_device ? kDeviceBufferSize : kBufferSize;
    record->canonical = name.canonical;
    record->host_device = info.device;
    record->host_inode = info.inode;
    record->host_size = info.size;
    return record;
  }

  void open_disk_for_reading(const NamedPath& named, int number, Where where) {
    const NamedFile& name = named.name;
    if (!name.on_current_drive) raise_failure(FailureCode::path_not_found, where);
    const OpenedPath opened = paths.open(named, HostAccess::read);
    if (opened.open.error != HostError::none) {
      raise_failure(host_failure(HostStep::open_for_reading, opened.open.error), where);
    }
    const HostDeviceInfo info = inspect(opened.open.handle, where);
    install(
        number,
        disk_record(name, opened.host_path(named), Direction::reading, opened.open.handle, info),
        where);
  }

  void open_disk_for_writing(const NamedPath& named, int number, Where where) {
    const NamedFile& name = named.name;
    check_name_for_writing(name, {}, where);
    const std::vector<HostDeviceInfo> kept = kept_files();
    // An existing file is opened and keeps its contents until the first flush; a missing one is
    // created. A refusal of either means the same failure, except that "not found" can only
    // come from the create.
    OpenedPath opened = paths.open(named, HostAccess::write);
    if (opened.open.error == HostError::not_found) {
      opened.open = host.create(opened.host_path(named));
    }
    if (opened.open.error != HostError::none) {
      raise_failure(host_failure(HostStep::open_for_writing, opened.open.error), where);
    }
    const HostDeviceInfo info = inspect(opened.open.handle, where);
    // However the path was spelled (other letters, "/" for "\", ".\", a link), the file being
    // read must not be emptied by naming it as the target. The open above changed nothing yet.
    if (in_use(info, kept, {})) {
      host.close(opened.open.handle);
      raise_failure(FailureCode::file_already_open, where);
    }
    auto record =
        disk_record(name, opened.host_path(named), Direction::writing, opened.open.handle, info);
    record->emptying_pending = !info.character_device;
    install(number, std::move(record), where);
  }

  // The same-file guard of an open for writing, by name and, for a file that exists, by what the
  // host says it is: the file must be none of those open under a number, none that the program
  // holds for itself, none kept from writing, and none of those planned to be opened with it.
  struct PlannedFile {
    std::string canonical;
    std::optional<HostDeviceInfo> info;
  };

  // What an open for writing refuses by the name alone, before the host is asked.
  void check_name_for_writing(const NamedFile& name, std::span<const PlannedFile> planned,
                              Where where) const {
    if (named_in_use(name, planned)) raise_failure(FailureCode::file_already_open, where);
    if (!name.on_current_drive) raise_failure(FailureCode::path_not_found, where);
  }

  bool named_in_use(const NamedFile& name, std::span<const PlannedFile> planned) const {
    // A character device named by its path is a disk file here: only the host's identity check
    // leaves devices out.
    for (const auto& record : records) {
      if (record && record->device == Device::none && record->canonical == name.canonical) {
        return true;
      }
    }
    return std::any_of(planned.begin(), planned.end(),
                       [&](const PlannedFile& file) { return file.canonical == name.canonical; });
  }

  // A file open under a number (a device named by its path may be opened twice), one the
  // program holds for itself, one that is kept from writing, or one planned beside it.
  bool in_use(const HostDeviceInfo& info, const std::vector<HostDeviceInfo>& kept,
              std::span<const PlannedFile> planned) {
    if (!info.character_device) {
      for (const auto& record : records) {
        if (record && record->disk_file() && record->host_device == info.device &&
            record->host_inode == info.inode) {
          return true;
        }
      }
      for (const PlannedFile& file : planned) {
        if (file.info && !file.info->character_device && same_file(*file.info, info)) return true;
      }
    }
    if (host.held_by_program(info)) return true;
    return std::any_of(kept.begin(), kept.end(),
                       [&](const HostDeviceInfo& file) { return same_file(file, info); });
  }

  // What the kept names name now; looked at before the target is opened, so that a target
  // created by the open is never taken for one of them. A name that names nothing keeps nothing.
  std::vector<HostDeviceInfo> kept_files() {
    std::vector<HostDeviceInfo> kept;
    for (const std::string& typed : kept_from_writing) {
      if (const std::optional<HostDeviceInfo> found = paths.identify(typed)) {
        kept.push_back(*found);
      }
    }
    return kept;
  }

  void keep_from_writing(std::string_view typed) {
    if (std::find(kept_from_writing.begin(), kept_from_writing.end(), typed) ==
        kept_from_writing.end()) {
      kept_from_writing.emplace_back(typed);
    }
  }

  // --- writing -----------------------------------------------------------------------------

  // Hands the buffer to the host. On failure the handle is already closed and the failure is
  // returned for the caller to release the record and raise.
  FailureCode flush(Record& record) {
    if (record.emptying_pending) {
      record.emptying_pending = false;
      if (const platform::HostResult cut = host.cut_to_length_zero(record.handle);
          cut.error != HostError::none) {
        return host_failure(HostStep::write, cut.error, record.character_device);
      }
    }
    if (record.position == 0) return FailureCode::none;
    const std::size_t given = record.position;
    record.position = 0;
    const platform::HostTransfer put =
        host.write(record.handle, std::span<const std::uint8_t>(record.buffer.data(), given));
    if (put.error == HostError::none && put.bytes == given) return FailureCode::none;
    return host_failure(HostStep::write,
                        put.error == HostError::none ? HostError::no_space : put.error,
                        record.character_device);
  }

  void flush_or_fail(int number, Where where) {
    if (FailureCode code = flush(*records[number]); code != FailureCode::none) {
      release(number);
      raise_failure(code, where);
    }
  }

  // The bytes go into the buffer as far as it has room, and it is flushed before a byte is put
  // into it when full: so the host gets 512 bytes at a time. A character device never gets the
  // end-of-file mark.
  void put_bytes(int number, Record& record, std::string_view bytes, Where where) {
    while (!bytes.empty()) {
      if (record.character_device && static_cast<std::uint8_t>(bytes.front()) == kEndOfFileMark) {
        bytes.remove_prefix(1);
        continue;
      }
      if (record.position == record.capacity) flush_or_fail(number, where);
      const std::size_t room = record.capacity - record.position;
      const std::size_t taken = std::min(room, record.character_device ? 1 : bytes.size());
      std::memcpy(record.buffer.data() + record.position, bytes.data(), taken);
      record.position += taken;
      bytes.remove_prefix(taken);
    }
  }

  void write_line(int number, std::string_view text, Where where) {
    Record& record = open_record(number, where);
    if (record.direction != Direction::writing) raise_failure(FailureCode::bad_file_mode, where);
    const std::string_view ending = line_end(record.device);
    if (record.device == Device::screen) {
      if (devices.write_screen) devices.write_screen(std::string(text) + std::string(ending));
      return;
    }
    if (record.device == Device::console) {
      std::string bytes;
      bytes.reserve(text.size() + ending.size());
      for (char c : text) {
        if (static_cast<std::uint8_t>(c) != kConsoleHeld) bytes.push_back(c);
      }
      bytes += ending;
      write_console(bytes);
      return;
    }
    put_bytes(number, record, text, where);
    put_bytes(number, record, ending, where);
    if (record.character_device) flush_or_fail(number, where);
  }

  // Standard output: a closed pipe or a full disk behind it never stops the conversion.
  void write_console(const std::string& bytes) {
    if (devices.write_console) {
      devices.write_console(bytes);
      return;
    }
    host.write(host.standard_output(),
               std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  }

  // --- closing -----------------------------------------------------------------------------

  void close(int number, Where where, RunEnd end = RunEnd::normal) {
    if (!valid_number(number) || !records[number]) return;
    Record& record = *records[number];
    // Still waiting to be emptied with nothing in its buffer: no line was written to it.
    const bool unwritten = record.emptying_pending && record.position == 0;
    if (record.through_host() && record.direction == Direction::writing &&
        !(unwritten && end == RunEnd::cut_short)) {
      flush_or_fail(number, where);
    }
    const bool character_device = record.character_device;
    const HostHandle handle = record.handle;
    record.handle = {};
    release(number);
    if (!handle.valid()) return;
    if (const platform::HostResult closed = host.close(handle); closed.error != HostError::none) {
      raise_failure(host_failure(HostStep::close, closed.error, character_device), where);
    }
  }

  void close_all(RunEnd end, Where where) {
    for (int number = kFirstNumber; number <= kLastNumber; ++number) close(number, where, end);
  }
};

FileTable::FileTable(platform::HostFiles& host, ConsoleDevices devices, std::size_t text_space)
    : impl_(std::make_unique<Impl>(host, std::move(devices), text_space)) {}

FileTable::~FileTable() = default;

void FileTable::open_for_reading(std::string_view path, int number, Where where) {
  impl_->open(path, number, Direction::reading, where);
}

void FileTable::open_for_writing(std::string_view path, int number, Where where) {
  impl_->open(path, number, Direction::writing, where);
}

void FileTable::open_for_writing(std::span<const WritingOpen> opens) {
  impl_->open_for_writing(opens);
}

std::optional<std::string_view> FileTable::read_whole(int number, Where where) {
  return impl_->lines.read_whole(impl_->open_record(number, where), where);
}

void FileTable::exchange_whole(int number, std::vector<std::uint8_t>& bytes, Where where) {
  impl_->lines.exchange_whole(impl_->open_record(number, where), bytes);
}

std::string_view FileTable::read_line(int number, Where where) {
  impl_->lines.forget_line();
  return impl_->lines.read_line(impl_->open_record(number, where), where);
}

bool FileTable::at_end(int number, Where where) {
  return impl_->lines.at_end(impl_->open_record(number, where), where);
}

void FileTable::write_line(int number, std::string_view text, Where where) {
  impl_->write_line(number, text, where);
}

void FileTable::close(int number, Where where) {
  impl_->close(number, where);
}

void FileTable::close_all(RunEnd end, Where where) {
  impl_->close_all(end, where);
}

std::string_view FileTable::host_path(int number) const {
  if (!Impl::valid_number(number) || !impl_->records[number]) return {};
  return impl_->records[number]->host_path;
}

std::optional<std::size_t> FileTable::read_offset(int number) const {
  if (!Impl::valid_number(number) || !impl_->records[number]) return std::nullopt;
  const Record& record = *impl_->records[number];
  if (!record.read_whole) return std::nullopt;
  return record.position;
}

void FileTable::keep_from_writing(std::string_view path) {
  impl_->keep_from_writing(path);
}

}  // namespace veskar::textfile
