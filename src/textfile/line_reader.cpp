#include "textfile/line_reader.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <new>
#include <span>
#include <utility>
#include <vector>

#include "lifecycle/failure.hpp"
#include "textfile/host_failures.hpp"
#include "textfile/text_limit.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace veskar::textfile {
namespace {

using platform::HostError;
using Where = SourceLocation;

// A file read whole is read in one host read where the host's size is right. Above this size
// the 512-byte way keeps the memory bounded; the file reads the same either way.
constexpr std::uint64_t kWholeReadLimit = 16 * 1024 * 1024;
// Room behind a whole file's bytes, so that the line scan may load sixteen bytes at its end.
constexpr std::size_t kScanPadding = 16;
// Lines are charged to the text space in pieces of this size, as they are collected.
constexpr std::size_t kLinePiece = 255;

// The look ahead of a file read through the buffer, that finds no CR in its first bufferful,
// goes on in steps of this size.
constexpr std::size_t kLookAhead = 64 * 1024;

constexpr std::uint8_t kCr = 0x0D;
constexpr std::uint8_t kLf = 0x0A;
constexpr std::uint8_t kNul = 0x00;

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

// What comes first in a piece of a disk file: a CR, the end-of-file mark, or neither.
enum class FirstStop { neither, cr, mark };

FirstStop first_cr_or_mark(const std::uint8_t* bytes, std::size_t size) noexcept {
  const auto* cr = static_cast<const std::uint8_t*>(std::memchr(bytes, kCr, size));
  const std::size_t before = cr == nullptr ? size : static_cast<std::size_t>(cr - bytes);
  if (std::memchr(bytes, kEndOfFileMark, before) != nullptr) return FirstStop::mark;
  return cr == nullptr ? FirstStop::neither : FirstStop::cr;
}

}  // namespace

LineReader::LineReader(platform::HostFiles& host, const ProgramDevices& devices, TextSpace& space,
                       FileFailure& failure)
    : host_(host), devices_(devices), space_(space), failure_(failure) {
  line_.reserve(kMaxTextLength);  // never grows past the limit, whatever a file holds
}

void LineReader::fail(Record& record, FailureCode code, FileCause cause, Where where,
                      platform::HostError error, platform::HostCode host_code) {
  failure_.start(code, cause, record.number);
  failure_.describe(record);
  failure_.host_error = error;
  failure_.host_code = host_code;
  // A read of a line that fails gave no line.
  if (cause == FileCause::past_end || cause == FileCause::line_too_long) {
    failure_.lines_read = record.lines_begun - std::min<std::size_t>(record.lines_begun, 1);
  }
  raise_failure(code, where);
}

void LineReader::fail_read(Record& record, const platform::HostTransfer& got, Where where) {
  fail(record, host_failure(HostStep::read, got.error, record.character_device),
       FileCause::host_refused, where, got.error, got.code);
}

// Only a file that grows while it is read can ask for more than the limit above.
void LineReader::grow(Record& record, std::size_t size, Where where) {
  try {
    record.whole.resize(size);
  } catch (const std::bad_alloc&) {
    fail(record, FailureCode::out_of_memory, FileCause::memory, where);
  }
}

// The next bufferful of a file read through the buffer; false at its end.
bool LineReader::fill(Record& record, Where where) {
  const platform::HostTransfer got =
      host_.read(record.handle, std::span(record.buffer.data(), record.capacity));
  if (got.error != HostError::none) fail_read(record, got, where);
  record.position = 0;
  record.count = got.bytes;
  if (got.bytes == 0) {
    record.more_data = false;
    return false;
  }
  return true;
}

// At the first read of a line. A file read whole is looked at in its bytes; one read through the
// buffer in its first bufferful, which that read takes anyway, and, where that holds neither a CR
// nor the mark and the file goes on, in the rest of it read ahead. A CR LF file settles at its
// first line end, so only a file without CR is looked at to its end. Devices and byte streams
// keep the CR rule: they cannot be read ahead, and they had no other on DOS.
void LineReader::decide_line_ends(Record& record, Where where) {
  record.line_ends = LineEndRule::cr;
  if (!record.disk_file()) return;
  if (!record.read_whole && record.position == record.count && record.more_data) {
    fill(record, where);
  }
  // Nothing has been taken yet: the bytes there are the file's first.
  switch (first_cr_or_mark(record.bytes(), record.count)) {
    case FirstStop::cr:
      return;
    case FirstStop::mark:
      break;
    case FirstStop::neither:
      if (!record.read_whole && record.more_data &&
          !(record.host_size != 0 && record.count >= record.host_size) &&
          cr_in_rest(record, record.count, where)) {
        return;
      }
      break;
  }
  record.line_ends = LineEndRule::lf;
}

// Whether the file holds a CR from `from` on, before any end-of-file mark: read ahead in steps,
// in the room a file read whole would take, which a file read through the buffer does not use.
bool LineReader::cr_in_rest(Record& record, std::uint64_t from, Where where) {
  if (record.whole.size() < kLookAhead) grow(record, kLookAhead, where);
  for (;;) {
    const platform::HostTransfer got =
        host_.read_at(record.handle, from, std::span(record.whole.data(), kLookAhead));
    if (got.error != HostError::none) fail_read(record, got, where);
    if (got.bytes == 0) return false;
    switch (first_cr_or_mark(record.whole.data(), got.bytes)) {
      case FirstStop::cr:
        return true;
      case FirstStop::mark:
        return false;
      case FirstStop::neither:
        break;
    }
    from += got.bytes;
  }
}

bool LineReader::reads_lf_line_ends(Record& record, Where where) {
  if (record.direction != Direction::reading) return false;
  if (record.line_ends == LineEndRule::undecided) decide_line_ends(record, where);
  return record.line_ends == LineEndRule::lf;
}

std::optional<std::uint8_t> LineReader::take_byte(Record& record, Where where) {
  if (record.device == Device::keyboard) {
    if (!devices_.read_key) {
      fail(record, FailureCode::device_io_error, FileCause::no_keyboard, where);
    }
    const std::optional<std::uint8_t> key = devices_.read_key();
    if (!key) fail(record, FailureCode::input_past_end_of_file, FileCause::past_end, where);
    return key;
  }
  if (!record.more_data) return std::nullopt;
  if (record.position == record.count) {
    if (record.read_whole) {
      record.more_data = false;
      return std::nullopt;
    }
    if (!fill(record, where)) return std::nullopt;
  }
  const std::uint8_t byte = record.bytes()[record.position++];
  if (byte == kEndOfFileMark && !record.character_device) {
    record.more_data = false;
    --record.position;
    return std::nullopt;
  }
  return byte;
}

void LineReader::append(Record& record, std::uint8_t byte, Where where) {
  if (line_.size() >= kLongestLineRead) {
    fail(record, FailureCode::illegal_function_call, FileCause::line_too_long, where);
  }
  if (line_.size() == line_charge_) {
    if (!space_.charge(kLinePiece)) {
      fail(record, FailureCode::out_of_string_space, FileCause::text_space, where);
    }
    line_charge_ += kLinePiece;
  }
  line_.push_back(static_cast<char>(byte));
}

std::string_view LineReader::read_line(Record& record, Where where) {
  if (record.direction != Direction::reading) {
    fail(record, FailureCode::bad_file_mode, FileCause::mode, where);
  }
  ++record.lines_begun;
  if (record.line_ends == LineEndRule::undecided) decide_line_ends(record, where);
  if (std::optional<std::string_view> direct = line_in_buffer(record)) return *direct;
  return collect_line(record, where);
}

// The line byte by byte, refilling the buffer as it goes; apart from read_line so that the
// common line in the buffer costs no more than its scan.
[[gnu::noinline]] std::string_view LineReader::collect_line(Record& record, Where where) {
  record.collected = record.lines_begun;
  record.collected_start = record.position;
  record.lfs_alone_before = record.lfs_alone;
  line_.clear();
  std::optional<std::uint8_t> byte = take_byte(record, where);
  if (!byte) fail(record, FailureCode::input_past_end_of_file, FileCause::past_end, where);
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
      if (record.line_ends == LineEndRule::lf) break;
      // An LF, the LFs straight after it and one CR behind them belong to the line.
      append(record, kLf, where);
      ++record.lfs_alone;
      byte = take_byte(record, where);
      while (byte && *byte == kLf) {
        append(record, kLf, where);
        ++record.lfs_alone;
        byte = take_byte(record, where);
      }
      if (byte && *byte == kCr) {
        append(record, kCr, where);
        byte = take_byte(record, where);
      }
      continue;
    }
    if (*byte != kNul) append(record, *byte, where);
    append_run(record);
    byte = take_byte(record, where);
  }
  return line_;
}

// A disk file's line that lies whole in the buffer, ordinary bytes up to a CR that is followed
// by an LF or by an ordinary byte (up to an LF, in a file read with LF line ends), comes straight
// from the buffer: collect_line would collect the same bytes, charge the same pieces and leave
// the same position. Anything else (a line that goes on past the buffer, an LF alone, a NUL, the
// mark, a charge that would fail) is left to that way.
// Nothing but a call on the table changes the buffer, so the view keeps the promise of read_line.
[[gnu::always_inline]] inline std::optional<std::string_view> LineReader::line_in_buffer(
    Record& record) {
  if (!record.disk_file() || !record.more_data) return std::nullopt;
  const std::uint8_t* const begin = record.bytes() + record.position;
  const std::uint8_t* const end = record.bytes() + record.count;
  const std::uint8_t* const stop = find_disk_stop(begin, end, record.bytes() + record.loadable());
  if (stop == end) return std::nullopt;
  std::size_t ending = 1;
  if (record.line_ends == LineEndRule::lf) {
    if (*stop != kLf) return std::nullopt;
  } else {
    if (*stop != kCr || stop + 1 == end) return std::nullopt;
    const std::uint8_t after = stop[1];
    if (after == kEndOfFileMark) return std::nullopt;
    if (after == kLf) ending = 2;
  }
  const auto length = static_cast<std::size_t>(stop - begin);
  // A file read whole can hold a line past the limit in its bytes; the collection refuses it.
  if (length > kLongestLineRead) return std::nullopt;
  // The pieces the collection would have charged: one as each 255 bytes begin.
  const std::size_t charge_due = (length + kLinePiece - 1) / kLinePiece * kLinePiece;
  if (!space_.charge(charge_due)) return std::nullopt;
  line_charge_ = charge_due;
  record.position += length + ending;
  return std::string_view(reinterpret_cast<const char*>(begin), length);
}

// The ordinary bytes that wait in the buffer behind the one just taken go into the line in one
// piece, as far as the line may grow without a failure; whatever is left (a line end, a NUL,
// the mark, a byte that would fail) goes the byte-by-byte way, with the same result.
void LineReader::append_run(Record& record) {
  if (record.device == Device::keyboard) return;
  const std::uint8_t* const begin = record.bytes() + record.position;
  const std::size_t room = std::min(kLongestLineRead - line_.size(), line_charge_ - line_.size());
  const std::uint8_t* const end = begin + std::min(record.count - record.position, room);
  const StopTable& stops = record.character_device ? kDeviceStops : kDiskStops;
  const std::uint8_t* stop = begin;
  while (stop != end && !stops[*stop]) ++stop;
  const auto taken = static_cast<std::size_t>(stop - begin);
  line_.append(reinterpret_cast<const char*>(begin), taken);
  record.position += taken;
}

bool LineReader::at_end(Record& record, Where where) {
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
std::optional<std::string_view> LineReader::read_whole(Record& record, Where where) {
  if (record.direction != Direction::reading || !record.disk_file() || record.read_whole ||
      record.count != 0 || !record.more_data || record.host_size > kWholeReadLimit) {
    return std::nullopt;
  }
  std::vector<std::uint8_t>& bytes = record.whole;  // left from an earlier record, if any
  record.read_whole = true;
  std::size_t total = 0;
  // Below the limit above, so the size fits a size_t on any host.
  std::size_t ask = std::max(static_cast<std::size_t>(record.host_size) + 1, kBufferSize);
  // Room too small for the file is given back before more is taken: what it holds is stale, and
  // a large map's two buffers would otherwise be three for a moment.
  if (bytes.capacity() < ask + kScanPadding) bytes = std::vector<std::uint8_t>();
  for (;;) {
    if (bytes.size() < total + ask + kScanPadding) grow(record, total + ask + kScanPadding, where);
    const platform::HostTransfer got =
        host_.read(record.handle, std::span(bytes.data() + total, ask));
    if (got.error != HostError::none) fail_read(record, got, where);
    total += got.bytes;
    record.count = total;
    if (got.bytes == 0 || (got.bytes < ask && total == record.host_size)) break;
    ask = std::max(ask, total);  // a file that grows is read in steps that double
  }
  return std::string_view(reinterpret_cast<const char*>(bytes.data()), total);
}

void LineReader::exchange_whole(Record& record, std::vector<std::uint8_t>& bytes) {
  if (!record.read_whole) return;
  std::swap(record.whole, bytes);
  record.count = 0;
  record.position = 0;
  record.more_data = false;
}

// Every other record, and a disk file whose buffer is used up or whose end was found.
[[gnu::noinline]] bool LineReader::at_end_by_taking(Record& record, Where where) {
  if (record.device == Device::keyboard || record.device == Device::screen) {
    fail(record, FailureCode::illegal_function_call, FileCause::mode, where);
  }
  if (record.direction != Direction::reading) {
    fail(record, FailureCode::bad_file_mode, FileCause::mode, where);
  }
  if (!take_byte(record, where)) return true;
  --record.position;
  return false;
}

}  // namespace veskar::textfile
