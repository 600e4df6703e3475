#include "textfile/file_table.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <new>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "platform/host_files.hpp"
#include "textfile/device_table.hpp"
#include "textfile/name_rules.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace veskar::textfile {
namespace {

using platform::HostAccess;
using platform::HostError;
using platform::HostHandle;

constexpr int kFirstNumber = 1;
constexpr int kLastNumber = 255;
// One host read or write per buffer; a character device moves one byte at a time so that
// reading never takes bytes from the device that a later reader should get.
constexpr std::size_t kBufferSize = 512;
constexpr std::size_t kDeviceBufferSize = 1;
// A file read whole is read in one host read where the host's size is right. Above this size
// the 512-byte way keeps the memory bounded; the file reads the same either way.
constexpr std::uint64_t kWholeReadLimit = 16 * 1024 * 1024;
// Room behind a whole file's bytes, so that the line scan may load sixteen bytes at its end.
constexpr std::size_t kScanPadding = 16;
// A text holds at most 32767 bytes, and a line that reaches that length is refused.
constexpr std::size_t kLineLimit = 32767;
// Lines are charged to the text space in pieces of this size, as they are collected.
constexpr std::size_t kLinePiece = 255;

constexpr std::uint8_t kCr = 0x0D;
constexpr std::uint8_t kLf = 0x0A;
constexpr std::uint8_t kNul = 0x00;
constexpr std::uint8_t kEndOfFileMark = 0x1A;
// Never sent to the console: its DOS driver took it as a control byte.
constexpr std::uint8_t kConsoleHeld = 0xFF;

// The bytes that end a run of ordinary bytes in read a line: a disk file also stops at its
// end-of-file mark, a character device passes the mark on as data.
using StopTable = std::array<bool, 256>;

constexpr StopTable stop_table(bool mark_ends) {
  StopTable table{};
  table[kCr] = table[kLf] = table[kNul] = true;
  table[kEndOfFileMark] = mark_ends;
  return table;
}

constexpr StopTable kDiskStops = stop_table(true);
constexpr StopTable kDeviceStops = stop_table(false);

// The first byte of [begin, end) that stops a disk file's run, or end. The bytes up to
// buffer_end may be read: behind end they are stale, and a stop found there counts for nothing.
// Sixteen at a time where the machine has it, as the map's lines are mostly shorter than that.
const std::uint8_t* find_disk_stop(const std::uint8_t* begin, const std::uint8_t* end,
                                   const std::uint8_t* buffer_end) noexcept {
#if defined(__SSE2__)
  constexpr std::ptrdiff_t kVector = sizeof(__m128i);
  const __m128i cr = _mm_set1_epi8(static_cast<char>(kCr));
  const __m128i lf = _mm_set1_epi8(static_cast<char>(kLf));
  const __m128i nul = _mm_setzero_si128();
  const __m128i mark = _mm_set1_epi8(static_cast<char>(kEndOfFileMark));
  for (; begin < end && buffer_end - begin >= kVector; begin += kVector) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(begin));
    const __m128i stops =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf)),
                     _mm_or_si128(_mm_cmpeq_epi8(bytes, nul), _mm_cmpeq_epi8(bytes, mark)));
    if (const auto found = static_cast<unsigned>(_mm_movemask_epi8(stops)); found != 0) {
      return std::min(begin + std::countr_zero(found), end);
    }
  }
  if (begin >= end) return end;
#else
  (void)buffer_end;
#endif
  while (begin != end && !kDiskStops[*begin]) ++begin;
  return begin;
}

enum class Direction { reading, writing };

// What a file record says of its file: a new record starts from these values, whatever buffers
// it takes over from a record released before.
struct RecordState {
  Direction direction = Direction::reading;
  Device device = Device::none;  // none: a file (or a character device) named by its path
  bool character_device = false;
  HostHandle handle = -1;
  std::size_t capacity = kBufferSize;
  bool read_whole = false;  // the bytes are in `whole`, read up to the host's end
  std::size_t count = 0;
  std::size_t position = 0;
  bool more_data = true;
  bool emptying_pending = false;
  std::string canonical;
  std::uint64_t host_device = 0;
  std::uint64_t host_inode = 0;
  std::uint64_t host_size = 0;
};

// A file record with its buffers, whose bytes count only as far as the state says.
struct Record : RecordState {
  std::array<std::uint8_t, kBufferSize> buffer{};
  // A file read whole: all its bytes, in place of the buffer.
  std::vector<std::uint8_t> whole;

  bool through_host() const { return handle >= 0; }
  bool disk_file() const { return device == Device::none && !character_device; }
  // The bytes being read, and how far behind them a scan may load.
  std::uint8_t* bytes() { return read_whole ? whole.data() : buffer.data(); }
  std::size_t loadable() const { return read_whole ? whole.size() : buffer.size(); }
};

// A record's share of the text space: DOS kept the record and its buffer in the same data area.
constexpr std::size_t kRecordCost = sizeof(Record);

FailureCode read_failure(const Record& record, HostError error) {
  if (record.character_device) return FailureCode::device_io_error;
  return error == HostError::sharing_violation ? FailureCode::permission_denied
                                               : FailureCode::path_file_access_error;
}

FailureCode write_failure(const Record& record, HostError error) {
  if (record.character_device) return FailureCode::device_io_error;
  switch (error) {
    case HostError::no_space:
      return FailureCode::disk_full;
    case HostError::sharing_violation:
    case HostError::read_only:
      return FailureCode::permission_denied;
    default:
      return FailureCode::path_file_access_error;
  }
}

}  // namespace

struct FileTable::Impl {
  platform::HostFiles& host;
  ConsoleDevices devices;
  std::size_t text_space;
  std::size_t text_used = 0;
  std::array<std::unique_ptr<Record>, kLastNumber + 1> records;
  std::string line;
  std::size_t line_charge = 0;

  // The name rules are a pure function of the typed path and the working directory, and the
  // pass opens the map under one name for every source line, so the last outcome is kept with
  // the host path it names.
  struct Named {
    NamedFile name;
    std::string host_path;  // name.host_path()
  };
  struct LastName {
    bool valid = false;
    std::string typed;
    std::string directory;
    Named named;
  } last_name;
  // The program never changes its working directory, so the host is asked for it once, at the
  // first relative path (and again at the next one while the host cannot tell).
  std::optional<std::string> working_directory;
  std::string host_path;  // the host path an open in progress tries
  // Files that no open for writing may name, as typed, and what they named at the open in
  // progress.
  std::vector<std::string> kept_from_writing;
  std::vector<platform::HostDeviceInfo> kept_files;
  // The last record released, kept for the next open: the pass opens and closes the map once
  // per source line, and its record (with the room for a whole file's bytes) need not be
  // allocated again every time.
  std::unique_ptr<Record> spare_record;

  Impl(platform::HostFiles& host_files, ConsoleDevices console, std::size_t space)
      : host(host_files), devices(std::move(console)), text_space(space) {
    line.reserve(kLineLimit);  // never grows past the limit, whatever a file holds
  }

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

  // Written so that it cannot wrap: were the count ever to pass the budget, every charge would
  // fail from then on, not every one pass.
  bool charge(std::size_t bytes) {
    if (text_used > text_space || bytes > text_space - text_used) return false;
    text_used += bytes;
    return true;
  }

  void install(int number, std::unique_ptr<Record> record, Where where) {
    if (!charge(kRecordCost)) {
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
    text_used -= kRecordCost;
  }

  // --- opening -----------------------------------------------------------------------------

  void open(std::string_view path, int number, Direction direction, Where where) {
    if (path.empty()) raise_failure(FailureCode::bad_file_name_or_number, where);
    const DeviceName device = find_device(path);
    const Named* name = nullptr;
    if (device.device != Device::none) {
      if (FailureCode code = check_options(device.device, device.options);
          code != FailureCode::none) {
        raise_failure(code, where);
      }
    } else {
      std::string_view directory;
      if (needs_current_directory(path)) {
        const std::string* current = current_directory();
        if (!current) raise_failure(FailureCode::path_not_found, where);
        directory = *current;
      }
      name = &named(path, directory);
      if (name->name.failure != FailureCode::none) raise_failure(name->name.failure, where);
    }
    if (!valid_number(number)) raise_failure(FailureCode::bad_file_name_or_number, where);
    if (records[number]) raise_failure(FailureCode::file_already_open, where);
    if (device.device != Device::none) {
      open_device(device.device, number, direction, where);
    } else if (direction == Direction::reading) {
      open_disk_for_reading(*name, number, where);
    } else {
      open_disk_for_writing(*name, number, where);
    }
  }

  const std::string* current_directory() {
    if (!working_directory) working_directory = host.current_directory();
    return working_directory ? &*working_directory : nullptr;
  }

  // What the typed path names under the working directory `directory`; the reference stays
  // valid until the next open.
  const Named& named(std::string_view typed, std::string_view directory) {
    if (!last_name.valid || last_name.typed != typed || last_name.directory != directory) {
      last_name.valid = false;  // stays so if an allocation below throws
      last_name.named.name = apply_name_rules(typed, directory, host.drive_folder());
      last_name.named.host_path = last_name.named.name.host_path();
      last_name.typed.assign(typed);
      last_name.directory.assign(directory);
      last_name.valid = true;
    }
    return last_name.named;
  }

  void open_device(Device device, int number, Direction direction, Where where) {
    if (device == Device::pipe) raise_failure(FailureCode::device_unavailable, where);
    if (!(direction == Direction::reading ? serves_reading(device) : serves_writing(device))) {
      raise_failure(FailureCode::bad_file_mode, where);
    }
    auto record = new_record();
    record->direction = direction;
    record->device = device;
    if (std::string_view device_path = host_device(device); !device_path.empty()) {
      const auto opened = host.open_existing(
          std::string(device_path),
          direction == Direction::reading ? HostAccess::read : HostAccess::write);
      switch (opened.error) {
        case HostError::none:
          break;
        case HostError::not_found:
        case HostError::path_not_found:
          raise_failure(FailureCode::device_unavailable, where);
        case HostError::access_denied:
          raise_failure(FailureCode::path_file_access_error, where);
        case HostError::sharing_violation:
          raise_failure(FailureCode::permission_denied, where);
        default:
          raise_failure(FailureCode::device_io_error, where);
      }
      record->handle = opened.handle;
      record->character_device = true;
      record->capacity = kDeviceBufferSize;
    }
    install(number, std::move(record), where);
  }

  // The typed components looked up in their host directories without regard to case, for a
  // path that does not exist as typed. A component with no match, and all behind it, stays as
  // typed: a file to create gets the user's name.
  std::string resolve_ignoring_case(const NamedFile& name) {
    std::string path = "/";
    for (std::size_t k = 0; k < name.first_typed; ++k) {
      path += (path.size() > 1 ? "/" : "") + name.host_components[k];
    }
    bool matching = true;
    for (std::size_t k = name.first_typed; k < name.host_components.size(); ++k) {
      std::string component = name.host_components[k];
      if (matching && !component.empty()) {
        if (std::optional<std::string> found = host.find_entry(path, component)) {
          component = std::move(*found);
        } else {
          matching = false;
        }
      }
      path += (path.size() > 1 ? "/" : "") + component;
    }
    return path;
  }

  // Opens the host path as typed and, when that names nothing, as the case-blind lookup finds;
  // `host_path` is left holding the path that was opened last.
  platform::HostOpen open_named(const Named& named, HostAccess access) {
    const NamedFile& name = named.name;
    host_path = named.host_path;
    platform::HostOpen opened = host.open_existing(host_path, access);
    if ((opened.error == HostError::not_found || opened.error == HostError::path_not_found) &&
        name.first_typed < name.host_components.size()) {
      std::string resolved = resolve_ignoring_case(name);
      if (resolved != host_path) {
        host_path = std::move(resolved);
        opened = host.open_existing(host_path, access);
      }
    }
    return opened;
  }

  // Device information for a handle just opened; a directory is an existing thing whose
  // access as a file is refused.
  platform::HostDeviceInfo inspect(HostHandle handle, Where where) {
    const platform::HostDeviceInfo info = host.device_info(handle);
    if (info.error != HostError::none || info.directory) {
      host.close(handle);
      raise_failure(FailureCode::path_file_access_error, where);
    }
    return info;
  }

  std::unique_ptr<Record> disk_record(const NamedFile& name, Direction direction, HostHandle handle,
                                      const platform::HostDeviceInfo& info) {
    auto record = new_record();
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

  void open_disk_for_reading(const Named& named, int number, Where where) {
    const NamedFile& name = named.name;
    if (!name.on_current_drive) raise_failure(FailureCode::path_not_found, where);
    const platform::HostOpen opened = open_named(named, HostAccess::read);
    switch (opened.error) {
      case HostError::none:
        break;
      case HostError::path_not_found:
        raise_failure(FailureCode::path_not_found, where);
      case HostError::access_denied:
        raise_failure(FailureCode::path_file_access_error, where);
      case HostError::sharing_violation:
        raise_failure(FailureCode::permission_denied, where);
      default:
        raise_failure(FailureCode::file_not_found, where);
    }
    const platform::HostDeviceInfo info = inspect(opened.handle, where);
    install(number, disk_record(name, Direction::reading, opened.handle, info), where);
  }

  static FailureCode write_open_failure(HostError error) {
    switch (error) {
      case HostError::access_denied:
        return FailureCode::path_file_access_error;
      case HostError::not_found:
        return FailureCode::file_not_found;
      case HostError::path_not_found:
        return FailureCode::path_not_found;
      case HostError::sharing_violation:
      case HostError::read_only:
        return FailureCode::permission_denied;
      default:
        return FailureCode::too_many_files;
    }
  }

  void open_disk_for_writing(const Named& named, int number, Where where) {
    const NamedFile& name = named.name;
    for (const auto& record : records) {
      // A character device named by its path is a disk file here: only the host's own identity
      // check below leaves devices out.
      if (record && record->device == Device::none && record->canonical == name.canonical) {
        raise_failure(FailureCode::file_already_open, where);
      }
    }
    if (!name.on_current_drive) raise_failure(FailureCode::path_not_found, where);
    find_kept_files();
    // An existing file is opened and keeps its contents until the first flush; a missing one is
    // created. A refusal of either means the same failure, except that "not found" can only
    // come from the create.
    platform::HostOpen opened = open_named(named, HostAccess::write);
    if (opened.error == HostError::not_found) opened = host.create(host_path);
    if (opened.error != HostError::none) raise_failure(write_open_failure(opened.error), where);
    const platform::HostDeviceInfo info = inspect(opened.handle, where);
    // However the path was spelled (other letters, "/" for "\", ".\", a link), the file being
    // read must not be emptied by naming it as the target. The open above changed nothing yet.
    if (in_use(info)) {
      host.close(opened.handle);
      raise_failure(FailureCode::file_already_open, where);
    }
    auto record = disk_record(name, Direction::writing, opened.handle, info);
    record->emptying_pending = !info.character_device;
    install(number, std::move(record), where);
  }

  static bool same_file(const platform::HostDeviceInfo& a, const platform::HostDeviceInfo& b) {
    return a.device == b.device && a.inode == b.inode;
  }

  // A file open under a number (a device named by its path may be opened twice), one the
  // program holds for itself, or one that is kept from writing.
  bool in_use(const platform::HostDeviceInfo& info) {
    if (!info.character_device) {
      for (const auto& record : records) {
        if (record && record->disk_file() && record->host_device == info.device &&
            record->host_inode == info.inode) {
          return true;
        }
      }
    }
    if (host.held_by_program(info)) return true;
    return std::any_of(kept_files.begin(), kept_files.end(),
                       [&](const platform::HostDeviceInfo& kept) { return same_file(kept, info); });
  }

  // What the kept names name now, found as an open would find them; looked at before the
  // target is opened, so that a target created by the open is never taken for one of them. A
  // name that names nothing keeps nothing.
  void find_kept_files() {
    kept_files.clear();
    for (const std::string& typed : kept_from_writing) {
      std::string_view working;
      if (needs_current_directory(typed)) {
        const std::string* current = current_directory();
        if (!current) continue;
        working = *current;
      }
      const NamedFile name = apply_name_rules(typed, working, host.drive_folder());
      if (name.failure != FailureCode::none || !name.on_current_drive) continue;
      platform::HostDeviceInfo found = host.identify(name.host_path());
      if (found.error != HostError::none && name.first_typed < name.host_components.size()) {
        found = host.identify(resolve_ignoring_case(name));
      }
      if (found.error == HostError::none) kept_files.push_back(found);
    }
  }

  void keep_from_writing(std::string_view typed) {
    if (std::find(kept_from_writing.begin(), kept_from_writing.end(), typed) ==
        kept_from_writing.end()) {
      kept_from_writing.emplace_back(typed);
    }
  }

  // --- reading -----------------------------------------------------------------------------

  std::optional<std::uint8_t> take_byte(Record& record, Where where) {
    if (record.device == Device::keyboard) {
      if (!devices.read_key) raise_failure(FailureCode::device_io_error, where);
      const std::optional<std::uint8_t> key = devices.read_key();
      if (!key) raise_failure(FailureCode::input_past_end_of_file, where);
      return key;
    }
    if (!record.more_data) return std::nullopt;
    if (record.position == record.count) {
      if (record.read_whole) {
        record.more_data = false;
        return std::nullopt;
      }
      const platform::HostTransfer got =
          host.read(record.handle, std::span(record.buffer.data(), record.capacity));
      if (got.error != HostError::none) raise_failure(read_failure(record, got.error), where);
      record.position = 0;
      record.count = got.bytes;
      if (got.bytes == 0) {
        record.more_data = false;
        return std::nullopt;
      }
    }
    const std::uint8_t byte = record.bytes()[record.position++];
    if (byte == kEndOfFileMark && !record.character_device) {
      record.more_data = false;
      --record.position;
      return std::nullopt;
    }
    return byte;
  }

  void append(std::uint8_t byte, Where where) {
    if (line.size() + 1 >= kLineLimit) raise_failure(FailureCode::illegal_function_call, where);
    if (line.size() == line_charge) {
      if (!charge(kLinePiece)) raise_failure(FailureCode::out_of_string_space, where);
      line_charge += kLinePiece;
    }
    line.push_back(static_cast<char>(byte));
  }

  std::string_view read_line(int number, Where where) {
    text_used -= line_charge;
    line_charge = 0;
    Record& record = open_record(number, where);
    if (record.direction != Direction::reading) raise_failure(FailureCode::bad_file_mode, where);
    if (std::optional<std::string_view> direct = line_in_buffer(record)) return *direct;
    return collect_line(record, where);
  }

  // The line byte by byte, refilling the buffer as it goes; kept out of read_line so that the
  // common line in the buffer costs no more than its scan.
  [[gnu::noinline]] std::string_view collect_line(Record& record, Where where) {
    line.clear();
    std::optional<std::uint8_t> byte = take_byte(record, where);
    if (!byte) raise_failure(FailureCode::input_past_end_of_file, where);
    while (byte) {
      if (*byte == kCr) {
        // A CR LF pair is one line end; a device of the device table sends a lone CR and
        // would wait for a byte that is not coming.
        if (record.device == Device::none) {
          if (std::optional<std::uint8_t> next = take_byte(record, where); next && *next != kLf) {
            --record.position;
          }
        }
        break;
      }
      if (*byte == kLf) {
        // An LF, the LFs straight after it and one CR behind them belong to the line.
        append(kLf, where);
        byte = take_byte(record, where);
        while (byte && *byte == kLf) {
          append(kLf, where);
          byte = take_byte(record, where);
        }
        if (byte && *byte == kCr) {
          append(kCr, where);
          byte = take_byte(record, where);
        }
        continue;
      }
      if (*byte != kNul) append(*byte, where);
      append_run(record);
      byte = take_byte(record, where);
    }
    return line;
  }

  // A disk file's line that lies whole in the buffer, ordinary bytes up to a CR that is followed
  // by an LF or by an ordinary byte, comes straight from the buffer: collect_line would collect the
  // same bytes, charge the same pieces and leave the same position. Anything else (a line that goes
  // on past the buffer, an LF, a NUL, the mark, a charge that would fail) is left to that way.
  // Nothing but a call on the table changes the buffer, so the view keeps the promise of read_line.
  std::optional<std::string_view> line_in_buffer(Record& record) {
    if (!record.disk_file() || !record.more_data) return std::nullopt;
    const std::uint8_t* const begin = record.bytes() + record.position;
    const std::uint8_t* const end = record.bytes() + record.count;
    const std::uint8_t* const stop = find_disk_stop(begin, end, record.bytes() + record.loadable());
    if (stop == end || *stop != kCr || stop + 1 == end) return std::nullopt;
    const std::uint8_t after = stop[1];
    if (after == kEndOfFileMark) return std::nullopt;
    const auto length = static_cast<std::size_t>(stop - begin);
    // The pieces the collection would have charged: one as each 255 bytes begin.
    const std::size_t charge_due = (length + kLinePiece - 1) / kLinePiece * kLinePiece;
    if (!charge(charge_due)) return std::nullopt;
    line_charge = charge_due;
    record.position += length + (after == kLf ? 2 : 1);
    return std::string_view(reinterpret_cast<const char*>(begin), length);
  }

  // The ordinary bytes that wait in the buffer behind the one just taken go into the line in one
  // piece, as far as the line may grow without a failure; whatever is left (a line end, a NUL,
  // the mark, a byte that would fail) goes the byte-by-byte way, with the same result.
  void append_run(Record& record) {
    if (record.device == Device::keyboard) return;
    const std::uint8_t* const begin = record.bytes() + record.position;
    const std::size_t room = std::min(kLineLimit - 1 - line.size(), line_charge - line.size());
    const std::uint8_t* const end = begin + std::min(record.count - record.position, room);
    const StopTable& stops = record.character_device ? kDeviceStops : kDiskStops;
    const std::uint8_t* stop = begin;
    while (stop != end && !stops[*stop]) ++stop;
    const auto taken = static_cast<std::size_t>(stop - begin);
    line.append(reinterpret_cast<const char*>(begin), taken);
    record.position += taken;
  }

  bool at_end(int number, Where where) {
    Record& record = open_record(number, where);
    // A byte waiting in the buffer of a disk file being read answers without being taken.
    if (record.direction == Direction::reading && record.disk_file() && record.more_data &&
        record.position < record.count) {
      if (record.bytes()[record.position] != kEndOfFileMark) return false;
      record.more_data = false;
      return true;
    }
    return at_end_by_taking(record, where);
  }

  // The rest of a disk file that nothing has been read from yet, in one host read: one byte more
  // is asked for than the host's size, so a read that comes back short at that size has met the
  // end. Only a file that changed meanwhile, or one whose size the host does not know (its
  // pseudo filesystems), takes more reads, up to the one that finds nothing.
  std::optional<std::string_view> read_whole(int number, Where where) {
    Record& record = open_record(number, where);
    if (record.direction != Direction::reading || !record.disk_file() || record.read_whole ||
        record.count != 0 || !record.more_data || record.host_size > kWholeReadLimit) {
      return std::nullopt;
    }
    std::vector<std::uint8_t>& bytes = record.whole;  // kept from an earlier record, if any
    record.read_whole = true;
    std::size_t total = 0;
    // Below the limit above, so the size fits a size_t on any host.
    std::size_t ask = std::max(static_cast<std::size_t>(record.host_size) + 1, kBufferSize);
    for (;;) {
      if (bytes.size() < total + ask + kScanPadding) grow(bytes, total + ask + kScanPadding, where);
      const platform::HostTransfer got =
          host.read(record.handle, std::span(bytes.data() + total, ask));
      if (got.error != HostError::none) raise_failure(read_failure(record, got.error), where);
      total += got.bytes;
      record.count = total;
      if (got.bytes == 0 || (got.bytes < ask && total == record.host_size)) break;
      ask = std::max(ask, total);  // a file that grows is read in steps that double
    }
    return std::string_view(reinterpret_cast<const char*>(bytes.data()), total);
  }

  // Only a file that grows while it is read can ask for more than the limit above.
  static void grow(std::vector<std::uint8_t>& bytes, std::size_t size, Where where) {
    try {
      bytes.resize(size);
    } catch (const std::bad_alloc&) {
      raise_failure(FailureCode::out_of_memory, where);
    }
  }

  // Every other record, and a disk file whose buffer is used up or whose end was found.
  [[gnu::noinline]] bool at_end_by_taking(Record& record, Where where) {
    if (record.device == Device::keyboard || record.device == Device::screen) {
      raise_failure(FailureCode::illegal_function_call, where);
    }
    if (record.direction != Direction::reading) raise_failure(FailureCode::bad_file_mode, where);
    if (!take_byte(record, where)) return true;
    --record.position;
    return false;
  }

  // --- writing -----------------------------------------------------------------------------

  // Hands the buffer to the host. On failure the handle is already closed and the failure is
  // returned for the caller to release the record and raise.
  FailureCode flush(Record& record) {
    if (record.emptying_pending) {
      record.emptying_pending = false;
      if (HostError error = host.cut_to_length_zero(record.handle); error != HostError::none) {
        return write_failure(record, error);
      }
    }
    if (record.position == 0) return FailureCode::none;
    const std::size_t given = record.position;
    record.position = 0;
    const platform::HostTransfer put =
        host.write(record.handle, std::span<const std::uint8_t>(record.buffer.data(), given));
    if (put.error == HostError::none && put.bytes == given) return FailureCode::none;
    if (put.error == HostError::none) {
      return record.character_device ? FailureCode::device_io_error : FailureCode::disk_full;
    }
    return write_failure(record, put.error);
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

  void close(int number, Where where) {
    if (!valid_number(number) || !records[number]) return;
    Record& record = *records[number];
    if (record.through_host() && record.direction == Direction::writing) {
      flush_or_fail(number, where);
    }
    const bool character_device = record.character_device;
    const HostHandle handle = record.handle;
    record.handle = -1;
    release(number);
    if (handle < 0) return;
    if (HostError error = host.close(handle); error != HostError::none) {
      raise_failure(character_device                        ? FailureCode::device_io_error
                    : error == HostError::sharing_violation ? FailureCode::permission_denied
                                                            : FailureCode::path_file_access_error,
                    where);
    }
  }

  void close_all(Where where) {
    for (int number = kFirstNumber; number <= kLastNumber; ++number) close(number, where);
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

std::optional<std::string_view> FileTable::read_whole(int number, Where where) {
  return impl_->read_whole(number, where);
}

std::string_view FileTable::read_line(int number, Where where) {
  return impl_->read_line(number, where);
}

bool FileTable::at_end(int number, Where where) {
  return impl_->at_end(number, where);
}

void FileTable::write_line(int number, std::string_view text, Where where) {
  impl_->write_line(number, text, where);
}

void FileTable::close(int number, Where where) {
  impl_->close(number, where);
}

void FileTable::close_all(Where where) {
  impl_->close_all(where);
}

void FileTable::keep_from_writing(std::string_view path) {
  impl_->keep_from_writing(path);
}

}  // namespace veskar::textfile
