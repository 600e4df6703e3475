#include "textfile/file_table.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "textfile/device_table.hpp"
#include "textfile/file_failure.hpp"
#include "textfile/file_record.hpp"
#include "textfile/host_paths.hpp"
#include "textfile/line_reader.hpp"
#include "textfile/name_rules.hpp"
#include "textfile/table_failures.hpp"
#include "textfile/write_guard.hpp"

namespace veskar::textfile {
namespace {

using platform::HostAccess;
using platform::HostDeviceInfo;
using platform::HostError;
using platform::HostHandle;

constexpr int kFirstNumber = 1;
constexpr int kLastNumber = 255;

// Never written to "CONS:": the DOS console driver took it as a control byte.
constexpr std::uint8_t kNeverToStandardOutput = 0xFF;

}  // namespace

struct FileTable::Impl {
  platform::HostFiles& host;
  ProgramDevices devices;
  TextSpace space;
  std::array<std::unique_ptr<Record>, kLastNumber + 1> records;
  HostPaths paths{host};
  std::unique_ptr<FileFailure> own_failure;  // when the caller gives no room for the record
  TableFailures failures;
  LineReader lines{host, devices, space, failures.record()};
  WriteGuard guard{host, paths, records};
  // The last record released, held for the next open: the pass opens and closes the map once
  // per source line, and its record (with the room for a whole file's bytes) need not be
  // allocated again every time.
  std::unique_ptr<Record> spare_record;
  // The files to write that were there and that a run cut short left as they were, for the
  // words said after the end: room of their own, as they are noted on the way out of a failure.
  std::array<UnchangedFile, kUnchangedFiles> unchanged;
  std::size_t unchanged_count = 0;

  Impl(platform::HostFiles& host_files, ProgramDevices console, std::size_t text_space,
       FileFailure* record)
      : host(host_files),
        devices(std::move(console)),
        space(text_space),
        own_failure(record ? nullptr : std::make_unique<FileFailure>()),
        failures(record ? *record : *own_failure) {}

  ~Impl() {
    // The end-of-run step has flushed what it could; here only the handles are given back, and
    // a new file that never took its old one's place is removed.
    for (auto& record : records) {
      if (record && record->through_host()) give_back(*record);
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
    if (!valid_number(number) || !records[number]) failures.fail_number(number, where);
    return *records[number];
  }

  void install(int number, std::unique_ptr<Record> record, Where where) {
    if (!space.charge(kRecordCost)) {
      if (record->through_host()) give_back(*record);
      failures.fail_open(FailureCode::out_of_memory, FileCause::text_space, where);
    }
    record->number = number;
    records[number] = std::move(record);
  }

  // The record's host file given back: closed, or, for a new file written in an existing one's
  // place, removed, the existing one left as it was.
  void give_back(Record& record) {
    if (record.replacing()) {
      host.discard_replacement(record.handle, record.replacement->path);
    } else {
      host.close(record.handle);
    }
    record.handle = {};
  }

  // A file to write that was there, left as it was by a run that did not end normally.
  void note_unchanged(const Record& record) noexcept {
    if (unchanged_count == unchanged.size()) return;
    UnchangedFile& file = unchanged[unchanged_count++];
    file.number = record.number;
    file.path.assign(record.host_path);
    file.lines_not_written = record.lines_written;
  }

  // Drops a record whose host file has failed, so that close all files does not try it again.
  // An existing file written into a new one is left as it was.
  void release(int number) {
    Record& record = *records[number];
    if (record.through_host()) {
      if (record.replacing()) note_unchanged(record);
      give_back(record);
    }
    record.replacement.reset();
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

  // Inline, as the open below: the map is opened for every source line.
  [[gnu::always_inline]] CheckedPath check_open(std::string_view path, int number, Where where) {
    failures.begin_open(path, number);
    if (path.empty()) {
      failures.refuse_name(FailureCode::bad_file_name_or_number, {NameRule::empty}, {}, where);
    }
    CheckedPath checked{find_device(path)};
    if (checked.device.device != Device::none) {
      if (FailureCode code = check_options(checked.device.device, checked.device.options);
          code != FailureCode::none) {
        failures.refuse_options(code, checked.device.device, where);
      }
    } else {
      const std::optional<std::string_view> directory = paths.directory_for(path);
      if (!directory)
        failures.fail_open(FailureCode::path_not_found, FileCause::no_directory, where);
      checked.named = &paths.named(path, *directory);
      if (const FailureCode code = checked.named->name.failure; code != FailureCode::none) {
        failures.refuse_name(code, checked.named->name.breach, *directory, where);
      }
    }
    if (!valid_number(number)) {
      failures.fail_open(FailureCode::bad_file_name_or_number, FileCause::number, where);
    }
    if (records[number])
      failures.fail_open(FailureCode::file_already_open, FileCause::number, where);
    return checked;
  }

  [[gnu::always_inline]] void open(std::string_view path, int number, Direction direction,
                                   Where where) {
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
    const std::vector<ProtectedFile> protected_now = guard.protected_files();
    std::vector<PlannedFile> planned;
    planned.reserve(opens.size());
    for (const WritingOpen& file : opens) {
      const CheckedPath checked = check_open(file.path, file.number, file.where);
      if (!checked.named) continue;
      const NamedFile& name = checked.named->name;
      check_drive(name, file.where);
      if (const std::optional<InUse> use =
              guard.check_for_writing(name, file.number, file.path, protected_now, planned)) {
        failures.refuse_in_use(*use, file.where);
      }
    }
  }

  static FileStep opening(Direction direction) {
    return direction == Direction::reading ? FileStep::open_for_reading
                                           : FileStep::open_for_writing;
  }

  void open_device(Device device, int number, Direction direction, Where where) {
    if (device == Device::pipe) {
      failures.fail_device(FailureCode::device_unavailable, FileCause::no_device, device,
                           opening(direction), where);
    }
    if (!(direction == Direction::reading ? serves_reading(device) : serves_writing(device))) {
      failures.fail_device(FailureCode::bad_file_mode, FileCause::device_mode, device,
                           opening(direction), where);
    }
    auto record = new_record();
    record->direction = direction;
    record->device = device;
    if (std::string_view port = host_port(device); !port.empty()) {
      // A host without such a device has it unavailable, as a PC without the card.
      const std::string port_path = host.port_path(port);
      if (port_path.empty()) {
        failures.fail_device(FailureCode::device_unavailable, FileCause::no_device, device,
                             opening(direction), where);
      }
      const auto opened = host.open_existing(
          port_path, direction == Direction::reading ? HostAccess::read : HostAccess::write);
      if (opened.error != HostError::none) {
        failures.refuse_open(opening(direction), port_path, opened.error, opened.code, where,
                             device);
      }
      record->handle = opened.handle;
      record->character_device = true;
      record->capacity = kDeviceBufferSize;
    }
    install(number, std::move(record), where);
  }

  // Device information for a handle just opened; a directory is an existing thing whose
  // access as a file is refused.
  HostDeviceInfo inspect(HostHandle handle, FileStep step, const std::string& host_path,
                         Where where) {
    const HostDeviceInfo info = host.device_info(handle);
    if (info.error != HostError::none || info.directory) {
      host.close(handle);
      failures.refuse_opened(step, host_path, info, where);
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
    check_drive(name, where);
    const OpenedPath opened = paths.open(named, HostAccess::read);
    const std::string& host_path = opened.host_path(named);
    if (opened.open.error != HostError::none) {
      failures.refuse_open(FileStep::open_for_reading, host_path, opened.open.error,
                           opened.open.code, where);
    }
    const HostDeviceInfo info =
        inspect(opened.open.handle, FileStep::open_for_reading, host_path, where);
    install(number, held_record(name, host_path, Direction::reading, opened.open.handle, info),
            where);
  }

  // The record of a handle just opened. Memory that runs out for it must not cost the host the
  // handle, which no record holds yet.
  std::unique_ptr<Record> held_record(const NamedFile& name, std::string_view host_path,
                                      Direction direction, HostHandle handle,
                                      const HostDeviceInfo& info) {
    try {
      return disk_record(name, host_path, direction, handle, info);
    } catch (...) {
      host.close(handle);
      throw;
    }
  }

  void open_disk_for_writing(const NamedPath& named, int number, Where where) {
    const NamedFile& name = named.name;
    check_drive(name, where);
    if (const std::optional<InUse> use = guard.named_in_use(name, {}))
      failures.refuse_in_use(*use, where);
    const std::vector<ProtectedFile> protected_now = guard.protected_files();
    // An existing file is opened and keeps its contents until the first flush; a missing one is
    // created. A refusal of either means the same failure, except that "not found" can only
    // come from the create.
    OpenedPath opened = paths.open(named, HostAccess::write);
    FileStep step = FileStep::open_for_writing;
    if (opened.open.error == HostError::not_found) {
      opened.open = host.create(opened.host_path(named));
      step = FileStep::create;
    }
    if (opened.open.error != HostError::none) {
      failures.refuse_open(step, opened.host_path(named), opened.open.error, opened.open.code,
                           where);
    }
    const HostDeviceInfo info = inspect(opened.open.handle, step, opened.host_path(named), where);
    // However the path was spelled (other letters, "/" for "\", ".\", a link), the file being
    // read must not be emptied by naming it as the target. The open above changed nothing yet.
    if (const std::optional<InUse> use = guard.in_use(info, protected_now, {})) {
      host.close(opened.open.handle);
      failures.refuse_in_use(*use, where);
    }
    auto record =
        held_record(name, opened.host_path(named), Direction::writing, opened.open.handle, info);
    record->existed = step == FileStep::open_for_writing;
    if (record->existed && !info.character_device) {
      try {
        write_beside(*record);
      } catch (...) {
        give_back(*record);
        throw;
      }
    }
    record->emptying_pending = !info.character_device && !record->replacing();
    install(number, std::move(record), where);
  }

  // An existing disk file is written into a new file beside it, which takes its place at the
  // normal end only: until then, and after any other end, the old file keeps every byte. Where
  // the host cannot make such a file, the file itself is written, as DOS wrote it.
  void write_beside(Record& record) {
    // Its room is taken first: once the new file is made, nothing may fail before it is noted.
    auto replacement = std::make_unique<Replacement>();
    platform::HostReplacement made = host.make_replacement(record.host_path, record.handle);
    if (made.error != HostError::none) return;
    host.close(record.handle);
    record.handle = made.handle;
    replacement->path = std::move(made.path);
    replacement->target = std::move(made.target);
    record.replacement = std::move(replacement);
  }

  // A drive other than C: exists only from its root, and there it names nothing.
  void check_drive(const NamedFile& name, Where where) {
    if (!name.on_current_drive)
      failures.fail_open(FailureCode::path_not_found, FileCause::other_drive, where);
  }

  // --- writing -----------------------------------------------------------------------------

  // Hands the buffer to the host. On failure the handle is already closed and the failure is
  // recorded and returned for the caller to release the record and raise.
  FailureCode flush(Record& record) {
    if (record.emptying_pending) {
      record.emptying_pending = false;
      if (const platform::HostResult cut = host.cut_to_length_zero(record.handle);
          cut.error != HostError::none) {
        return failures.refuse_on(record, FileStep::write, cut.error, cut.code);
      }
    }
    if (record.position == 0) return FailureCode::none;
    const std::size_t given = record.position;
    record.position = 0;
    const platform::HostTransfer put =
        host.write(record.handle, std::span<const std::uint8_t>(record.buffer.data(), given));
    if (put.error == HostError::none && put.bytes == given) return FailureCode::none;
    return failures.refuse_on(record, FileStep::write,
                              put.error == HostError::none ? HostError::no_space : put.error,
                              put.code);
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
    if (record.direction != Direction::writing) failures.fail_mode(record, where);
    const std::string_view ending = line_end(record.device);
    if (record.device == Device::screen) {
      if (devices.write_screen) devices.write_screen(std::string(text) + std::string(ending));
      return;
    }
    if (record.device == Device::standard_output) {
      std::string bytes;
      bytes.reserve(text.size() + ending.size());
      for (char c : text) {
        if (static_cast<std::uint8_t>(c) != kNeverToStandardOutput) bytes.push_back(c);
      }
      bytes += ending;
      // A closed pipe or a full disk behind standard output never stops the conversion.
      if (devices.write_standard_output) devices.write_standard_output(bytes);
      return;
    }
    put_bytes(number, record, text, where);
    put_bytes(number, record, ending, where);
    ++record.lines_written;
    if (record.character_device) flush_or_fail(number, where);
  }

  // --- closing -----------------------------------------------------------------------------

  void close(int number, Where where, RunEnd end = RunEnd::normal) {
    if (!valid_number(number) || !records[number]) return;
    Record& record = *records[number];
    FileStep step = FileStep::close;
    if (record.through_host() && record.direction == Direction::writing) {
      // Still waiting to be emptied with nothing in its buffer: no line was written to it.
      const bool unwritten = record.emptying_pending && record.position == 0;
      if (end == RunEnd::cut_short && (record.replacing() || unwritten)) {
        // A file that was there keeps every byte: the new file written for it goes, and one that
        // got no line is not emptied. (A file new to the run keeps the lines written, as on DOS.)
        if (record.existed) note_unchanged(record);
        give_back(record);
        release(number);
        return;
      }
      flush_or_fail(number, where);
      if (record.replacing()) step = FileStep::replace;
    }
    const HostHandle handle = record.handle;
    record.handle = {};
    platform::HostResult closed = HostError::none;
    if (step == FileStep::replace) {
      closed = host.replace(handle, record.replacement->path, record.replacement->target);
      if (closed.error != HostError::none) note_unchanged(record);
    } else if (handle.valid()) {
      closed = host.close(handle);
    }
    const FailureCode code = closed.error == HostError::none
                                 ? FailureCode::none
                                 : failures.refuse_on(record, step, closed.error, closed.code);
    release(number);
    if (code != FailureCode::none) raise_failure(code, where);
  }

  void close_all(RunEnd end, Where where) {
    for (int number = kFirstNumber; number <= kLastNumber; ++number) close(number, where, end);
  }
};

FileTable::FileTable(platform::HostFiles& host, ProgramDevices devices, std::size_t text_space)
    : impl_(std::make_unique<Impl>(host, std::move(devices), text_space, nullptr)) {}

FileTable::FileTable(platform::HostFiles& host, ProgramDevices devices, FileFailure& failures,
                     std::size_t text_space)
    : impl_(std::make_unique<Impl>(host, std::move(devices), text_space, &failures)) {}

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

bool FileTable::reads_lf_line_ends(int number, Where where) {
  return impl_->lines.reads_lf_line_ends(impl_->open_record(number, where), where);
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

void FileTable::note_failure(int number, FailureCode code) noexcept {
  FileFailure& failure = impl_->failures.record();
  failure.start(code, FileCause::noted, number);
  if (Impl::valid_number(number) && impl_->records[number]) {
    failure.describe(*impl_->records[number]);
  }
}

const FileFailure& FileTable::failure() const noexcept {
  return impl_->failures.record();
}

std::span<const UnchangedFile> FileTable::unchanged_files() const noexcept {
  return std::span(impl_->unchanged).first(impl_->unchanged_count);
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

void FileTable::protect_from_writing(std::string_view path) {
  impl_->guard.protect_from_writing(path);
}

}  // namespace veskar::textfile
