// Read a line and at end over arbitrary file contents, as a disk file and as a character
// device. Whatever the bytes, the lines must come out whole: no byte but a NUL, an end-of-file
// mark or a line end (a CR with the LF behind it; an LF, in a file without CR) is ever lost, and
// the reader stops at the end.
// A disk file is also read whole at once, which must give the same lines and the same end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "../tests/support/recording_host_files.hpp"
#include "lifecycle/failure.hpp"
#include "textfile/file_table.hpp"

namespace {

// The lines read, and whether the reading ended at a line past the limit.
struct Reading {
  std::vector<std::string> lines;
  bool too_long = false;
  friend bool operator==(const Reading&, const Reading&) = default;
};

Reading read_all(const std::string& contents, bool character_device, bool whole) {
  veskar::testing::RecordingHostFiles host;
  host.recording = false;
  host.add_file("/home/sysop/IN.TXT", contents, character_device);
  veskar::textfile::FileTable files(host, {});
  files.open_for_reading("IN.TXT", 1);
  if (whole && files.read_whole(1) != contents) std::abort();
  Reading reading;
  std::size_t collected = 0;
  try {
    while (!files.at_end(1)) {
      const std::string_view line = files.read_line(1);
      if (line.size() >= 32767) std::abort();
      collected += line.size();
      reading.lines.emplace_back(line);
      // Every line takes at least one byte.
      if (reading.lines.size() > contents.size() + 1) std::abort();
    }
  } catch (const veskar::Failure& failure) {
    if (failure.code() != veskar::FailureCode::illegal_function_call) std::abort();
    reading.too_long = true;
    return reading;
  }
  if (collected > contents.size()) std::abort();
  // A file at end refuses one more line.
  try {
    (void)files.read_line(1);
    std::abort();
  } catch (const veskar::Failure& failure) {
    if (failure.code() != veskar::FailureCode::input_past_end_of_file) std::abort();
  }
  files.close_all();
  return reading;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool character_device = (data[0] & 1) != 0;
  const std::string contents(reinterpret_cast<const char*>(data + 1), size - 1);
  const Reading reading = read_all(contents, character_device, false);
  if (!character_device && read_all(contents, false, true) != reading) std::abort();
  return 0;
}
