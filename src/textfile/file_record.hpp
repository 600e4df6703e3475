// A file record: what the file table keeps of one open file, its buffer and the budget it is
// charged to. Shared by the table, which opens, writes and closes, and the line reader.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/host_files.hpp"
#include "textfile/device_table.hpp"

namespace veskar::textfile {

// One host read or write per buffer; a character device moves one byte at a time so that
// reading never takes bytes from the device that a later reader should get.
inline constexpr std::size_t kBufferSize = 512;
inline constexpr std::size_t kDeviceBufferSize = 1;

inline constexpr std::uint8_t kEndOfFileMark = 0x1A;

enum class Direction { reading, writing };

// What ends a line that is read. A disk file that holds no CR before its end-of-file mark comes
// from a system whose line end is LF: each LF ends a line there, as CR LF does in every other
// file, and as a CR alone does on a device. Decided at the first read of a line.
enum class LineEndRule : std::uint8_t { undecided, cr, lf };

// The new file that an existing file to write is written into (HostFiles::make_replacement).
struct Replacement {
  std::string path;
  std::string target;
};

// What a file record says of its file: a new record starts from these values, whatever buffers
// it takes over from a record released before.
struct RecordState {
  Direction direction = Direction::reading;
  Device device = Device::none;  // none: a file (or a character device) named by its path
  bool character_device = false;
  platform::HostHandle handle;
  std::size_t capacity = kBufferSize;
  bool read_whole = false;  // the bytes are in `whole`, read up to the host's end
  std::size_t count = 0;
  std::size_t position = 0;
  bool more_data = true;
  bool emptying_pending = false;
  LineEndRule line_ends = LineEndRule::undecided;
  // What a failure tells of the line it came at: how many reads of a line have begun, and the LFs
  // without a CR before them that the lines took; and which read last collected its line (the
  // only reads that fail; a line straight from the buffer counts only as begun), 0 for none.
  std::size_t lines_begun = 0;
  std::size_t lfs_alone = 0;
  std::size_t collected = 0;
  std::string canonical;
  std::string host_path;  // of a disk file: the host file opened, as found
  // A file to write that was there before its open, rather than made by it.
  bool existed = false;
  std::size_t lines_written = 0;
  std::uint64_t host_device = 0;
  std::uint64_t host_inode = 0;
  std::uint64_t host_size = 0;
};

// A file record with its buffers, whose bytes count only as far as the state says.
struct Record : RecordState {
  int number = 0;  // the number it is open under, set as it is installed
  // Of the read that last collected its line, where it began (in `whole`, for a file read whole)
  // and the LFs alone before it: set with `collected`, and read only while that is set.
  std::size_t collected_start = 0;
  std::size_t lfs_alone_before = 0;
  std::array<std::uint8_t, kBufferSize> buffer{};
  // A file read whole: all its bytes, in place of the buffer.
  std::vector<std::uint8_t> whole;
  // Of an existing disk file written into a new file beside it: the new file, and the file it is
  // to take the place of at the normal end (links followed); none where the file itself is
  // written. Given up as the record is released, so that a new record, made for every line's
  // map, need not.
  std::unique_ptr<Replacement> replacement;

  bool through_host() const { return handle.valid(); }
  bool replacing() const { return replacement != nullptr; }
  bool disk_file() const { return device == Device::none && !character_device; }
  // The bytes being read, and how far behind them a scan may load.
  std::uint8_t* bytes() { return read_whole ? whole.data() : buffer.data(); }
  std::size_t loadable() const { return read_whole ? whole.size() : buffer.size(); }
};

// The text space that collected lines and the file records are charged to: DOS held the records
// and their buffers in the same data area as every text.
class TextSpace {
 public:
  explicit TextSpace(std::size_t budget) : budget_(budget) {}

  // False, with nothing charged, when the bytes do not fit. Written so that it cannot wrap: were
  // the count ever to pass the budget, every charge would fail from then on, not every one pass.
  bool charge(std::size_t bytes) {
    if (used_ > budget_ || bytes > budget_ - used_) return false;
    used_ += bytes;
    return true;
  }
  void give_back(std::size_t bytes) { used_ -= bytes; }

 private:
  std::size_t budget_;
  std::size_t used_ = 0;
};

// A record's share of the text space.
inline constexpr std::size_t kRecordCost = sizeof(Record);

}  // namespace veskar::textfile
