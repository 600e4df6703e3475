// Numbered sequential text files: open for reading or writing by number, read a line, at end,
// write a line, close one file, close all files. Files go through a 512-byte buffer. Every
// failure is raised (lifecycle/failure.hpp) with the caller's location and ends the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lifecycle/failure.hpp"
#include "lifecycle/source_location.hpp"

namespace veskar::platform {
class HostFiles;
}

namespace veskar::textfile {

struct FileFailure;
struct UnchangedFile;

// What the devices "SCRN:", "KYBD:" and "CONS:" reach of the program: its screen, its keyboard
// and its standard output, wired by main so that this layer does not reach up into the console.
// A device left empty is one the program lacks: what is written there goes nowhere, and a read
// of the keyboard fails as a device I/O error.
struct ProgramDevices {
  std::function<void(std::string_view)> write_screen;  // where show a line writes, byte by byte
  // The next key's character byte; nullopt when the keys have run out (redirected standard
  // input exhausted), which is "Input past end of file" at the step that read.
  std::function<std::optional<std::uint8_t>()> read_key;
  // Where "CONS:" writes: the program's standard output, through the same sink as the rest of
  // the program's output so that the bytes keep their order.
  std::function<void(std::string_view)> write_standard_output;
};

// The text space that collected lines are charged to, with the file records. DOS had about
// 58 KB for every text; this is large enough that any line the text limit (text_limit.hpp)
// allows fits, so a user meets "Illegal function call" for an overlong line, not "Out of string
// space".
inline constexpr std::size_t kTextSpaceBytes = 4 * 1024 * 1024;

// How the run ends, as the closing of the files sees it. An existing disk file opened for writing
// is written into a new file beside it, which takes its place at the normal end: after a failure
// or a termination the file keeps what it held, and the new one is removed. So does a file written
// in place (where no new file can be made beside it) that got no line. A file that the run
// created keeps the lines written, as on DOS (it stays empty if it got none).
enum class RunEnd { normal, cut_short };

// The most files whose being left as they were is noted (UnchangedFile): more than the pass
// ever writes.
inline constexpr std::size_t kUnchangedFiles = 4;

// A file to open for writing together with others, and the caller's step that asks for it, where
// its failures are raised.
struct WritingOpen {
  WritingOpen(std::string_view file_path, int file_number,
              SourceLocation step = SourceLocation::current())
      : path(file_path), number(file_number), where(step) {}

  std::string_view path;
  int number;
  SourceLocation where;
};

class FileTable {
 public:
  using Where = SourceLocation;

  // text_space is the budget in bytes; a smaller one lets a test run out of memory and of
  // string space. The table records its failures in room of its own, or in `failures`, the
  // program's record of the failure that ends it.
  FileTable(platform::HostFiles& host, ProgramDevices devices,
            std::size_t text_space = kTextSpaceBytes);
  FileTable(platform::HostFiles& host, ProgramDevices devices, FileFailure& failures,
            std::size_t text_space = kTextSpaceBytes);
  ~FileTable();
  FileTable(const FileTable&) = delete;
  FileTable& operator=(const FileTable&) = delete;

  void open_for_reading(std::string_view path, int number, Where where = Where::current());
  void open_for_writing(std::string_view path, int number, Where where = Where::current());
  // Opens the files for writing in their order, but only once every one of them has passed the
  // checks of its open, the guard against reaching a file in use included, each also against
  // those before it: a refusal of any leaves all of them as they were. Every failure is raised at
  // the step of its own file.
  void open_for_writing(std::span<const WritingOpen> opens);
  // A disk file just opened for reading, read whole at once: its bytes, valid until the file is
  // closed; read a line and at end then take their bytes from them with no host call. The bytes
  // are those that reading through the 512-byte buffer would meet: the buffer's size could show
  // only to a writer racing the reader. Nullopt, with nothing read, for a device or a byte stream,
  // a file already read from and one above 16 MiB; these go on through the buffer.
  std::optional<std::string_view> read_whole(int number, Where where = Where::current());
  // The bytes of a file read whole, handed over rather than copied: `bytes` then holds them (its
  // first bytes; it may be longer), and the file takes the vector it held as its room for a later
  // whole read. Nothing is left to read from the file. A file not read whole leaves `bytes` as it
  // was.
  void exchange_whole(int number, std::vector<std::uint8_t>& bytes, Where where = Where::current());
  // The line without its line end; the returned view stays valid until the next call on this
  // table.
  std::string_view read_line(int number, Where where = Where::current());
  bool at_end(int number, Where where = Where::current());
  void write_line(int number, std::string_view text, Where where = Where::current());
  void close(int number, Where where = Where::current());
  void close_all(RunEnd end = RunEnd::normal, Where where = Where::current());

  // The host file an open disk file is, as the open found it (the case-blind lookup done); empty
  // for a device and a number that is not open.
  std::string_view host_path(int number) const;
  // Whether the open file is read with LF line ends: a disk file that holds no CR before its
  // end-of-file mark, each of whose LFs ends a line as CR LF does elsewhere. Decided at the first
  // read of a line, or here, once, when none has been read yet. False for a file open for writing.
  bool reads_lf_line_ends(int number, Where where = Where::current());
  // For a file read whole: how many of its bytes read a line and at end have taken so far, so
  // that the next line begins there. Nullopt for any other file.
  std::optional<std::size_t> read_offset(int number) const;

  // The existing files to write that the run, cut short, left as they were (close_all with
  // RunEnd::cut_short, a write or a replace that failed), in the order they were closed.
  std::span<const UnchangedFile> unchanged_files() const noexcept;

  // What the table's last failure was about, as it was raised; a failure of another layer is
  // recorded here too once note_failure has tied it to a file.
  const FileFailure& failure() const noexcept;
  // Records that a failure raised elsewhere (a number the pass cannot read, say) came at the
  // line last read from the open file `number`.
  void note_failure(int number, FailureCode code) noexcept;

  // Names a file that no open for writing may be, however the target is spelled: it is looked
  // up under the working directory at each open for writing, and a target that is the same host
  // file is refused with "File already open" before anything is written.
  void protect_from_writing(std::string_view path);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace veskar::textfile
