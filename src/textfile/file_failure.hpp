// What the file table's last failure was about: which file, which step, why. The report the
// program shows names none of it; the words said after the end come from this record. It is
// filled where the failure is raised, in room of its own, so that a failure costs no memory and
// the normal path none of this work.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lifecycle/failure.hpp"
#include "lifecycle/fixed_text.hpp"
#include "platform/host_files.hpp"
#include "textfile/device_table.hpp"
#include "textfile/name_rules.hpp"

namespace veskar::textfile {

struct Record;

// Room for a host path, and for a name as typed (an answer, an option's value).
inline constexpr std::size_t kPathRoom = 4096;
inline constexpr std::size_t kNameRoom = 512;

enum class FileStep : std::uint8_t {
  open_for_reading,
  open_for_writing,  // an existing file opened to be written
  create,            // a missing file created to be written
  read,
  write,
  close,
  replace,  // the file written for an existing one put in its place, at the normal end
};

enum class FileCause : std::uint8_t {
  none,
  number,          // a file number out of range, not open, or open already: the caller's mistake
  name_refused,    // the name rules refuse the path: `breach`, and `path` the directory judged
  no_directory,    // the host cannot tell the working directory
  other_drive,     // a drive other than C: from its root
  device_mode,     // a device named for a direction it does not serve
  no_device,       // PIPE:, or a serial port or printer that this host lacks
  device_options,  // a printer's option it does not know
  host_refused,    // the host refused the step: `host_error`, `host_code`
  directory,       // a directory named where a file is wanted
  same_file,       // an open for writing of a file in use: `same_as`
  text_space,      // the text space had no room for the file or its line
  memory,          // memory ran out for a file read whole
  past_end,        // a read past the end: of a file, or of the keys behind the keyboard device
  line_too_long,   // a line read that reaches the length limit
  no_keyboard,     // the keyboard device with no keys to read
  mode,            // a read of a file open for writing, or the reverse: the caller's mistake
  noted,           // another layer's failure, at the file's last line read (note_failure)
};

// The file in use that an open for writing was refused for.
enum class SameAs : std::uint8_t {
  open_file,        // open under `other_number`, whose host path is `other_path`
  planned_file,     // to be opened with it, under `other_number`; typed as `other_path`
  held_by_program,  // standard input, standard output or the program's own pipe
  protected_name,   // a name protected from writing, typed as `other_path`
};

struct FileFailure {
  FailureCode code = FailureCode::none;
  FileCause cause = FileCause::none;
  FileStep step = FileStep::read;
  int number = 0;                // the file number the step was for
  Device device = Device::none;  // a device of the device table, or none: a file
  platform::HostError host_error = platform::HostError::none;
  platform::HostCode host_code = 0;
  NameBreach breach;
  // The line the failing read began (for a read), or the last line read (for a noted failure),
  // as an editor counts them, from 1; 0 when the step read no line.
  std::size_t line = 0;
  std::size_t lines_read = 0;  // lines the file gave before the failure
  // The lines read held an LF without a CR before it: a line end of LF alone, which ends no line
  // here.
  bool lf_alone = false;
  // The file was read with LF line ends (it holds no CR), its lines counted by them.
  bool lf_line_ends = false;
  SameAs same_as = SameAs::open_file;
  int other_number = 0;
  // For an open, the path as typed; for an open file, empty.
  FixedText<kNameRoom> typed;
  // The host path: of the open file, or the one an open tried; for a refused name, the working
  // directory it was judged under.
  FixedText<kPathRoom> path;
  FixedText<kPathRoom> other_path;

  bool recorded() const noexcept { return code != FailureCode::none; }
  // Starts the record of a new failure: nothing of the one before stays.
  void start(FailureCode failure, FileCause why, int file_number) noexcept;
  // What an open record tells of its file: its number, device, host path and lines.
  void describe(const Record& record) noexcept;
};

// A file to write that was there before the run, and that a run that did not end normally left
// as it was: not one of its bytes changed, and the lines written for it went nowhere.
struct UnchangedFile {
  int number = 0;
  FixedText<kPathRoom> path;  // its host path, as the open found it
  std::size_t lines_not_written = 0;
};

}  // namespace veskar::textfile
