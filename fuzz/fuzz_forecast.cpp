// The check's forecast held to the real conversion of the same files: over an arbitrary keyword
// map and source configuration, kept in memory, the check says how the run will end, and the
// pass then runs on the same bytes with an --unmatched file. Both must tell the same story: the
// same failure, at the same source line, after as many lines shown; and a run that ends well
// shows as many lines as forecast, carries as many and leaves as many for the --unmatched file,
// here the screen device, which takes each line in one piece (a line may hold a CR LF itself).
// The input is split at its first 0xFF byte: the map before it, the source after it (no 0xFF:
// all map, empty source).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen.hpp"
#include "converter/conversion_pass.hpp"
#include "explain/check.hpp"
#include "lifecycle/failure.hpp"
#include "platform/byte_sink.hpp"
#include "platform/memory_display.hpp"
#include "support/byte_sinks.hpp"
#include "support/fuzz_input.hpp"
#include "support/memory_host_files.hpp"
#include "textfile/file_table.hpp"

namespace {

using veskar::FailureCode;
using veskar::converter::kMapName;

constexpr std::string_view kSource = "SOURCE.CFG";
constexpr std::string_view kUnmatched = "SCRN:";

// The map and the source in memory, the map's openings counted: the pass opens it once for each
// line it shows, after showing it.
class Files final : public veskar::testing::MemoryHostFiles {
 public:
  Files(std::string_view map, std::string_view source) {
    add_file(here(kMapName), std::string(map));
    add_file(here(kSource), std::string(source));
  }

  int map_opens = 0;

  veskar::platform::HostOpen open_existing(const std::string& path,
                                           veskar::platform::HostAccess access) override {
    if (path == here(kMapName)) ++map_opens;
    return MemoryHostFiles::open_existing(path, access);
  }
};

struct Pass {
  FailureCode failure = FailureCode::none;
  veskar::FailureLocation where;
  std::size_t shown = 0;
  std::size_t unmatched = 0;
};

Pass run_pass(std::string_view map, std::string_view source) {
  veskar::testing::NullSink out;
  veskar::platform::MemoryDisplay display;
  veskar::console::Screen screen(display, out, veskar::console::Redirection{false, true});
  Files host(map, source);
  Pass pass;
  veskar::textfile::ProgramDevices devices;
  devices.write_screen = [&pass](std::string_view) { ++pass.unmatched; };
  veskar::textfile::FileTable files(host, devices);
  try {
    veskar::converter::conversion_pass(files, screen, kSource, "TARGET.CFG", kUnmatched);
  } catch (const veskar::Failure& failure) {
    pass.failure = failure.code();
    pass.where = failure.where();
  }
  files.close_all();
  pass.shown = static_cast<std::size_t>(host.map_opens);
  return pass;
}

// Where the reads of the source begin, as the editor line (one more than the LFs before it) of
// each, and whether each is a line the pass shows; the last is the read that fails, if one does.
struct Reads {
  std::vector<std::size_t> start_lines;
  std::vector<bool> shown;
  bool last_fails = false;
};

Reads source_reads(std::string_view source) {
  veskar::testing::MemoryHostFiles host;
  host.add_file(host.here(kSource), std::string(source));
  veskar::textfile::FileTable files(host, veskar::textfile::ProgramDevices{});
  files.open_for_reading(kSource, veskar::converter::kSourceFile);
  (void)files.read_whole(veskar::converter::kSourceFile);
  Reads reads;
  std::size_t lines = 1;
  std::size_t counted = 0;
  do {
    const std::size_t offset = files.read_offset(veskar::converter::kSourceFile).value_or(0);
    for (; counted < offset && counted < source.size(); ++counted) {
      lines += source[counted] == '\n' ? 1 : 0;
    }
    reads.start_lines.push_back(lines);
    try {
      reads.shown.push_back(
          !veskar::converter::is_comment(files.read_line(veskar::converter::kSourceFile)));
    } catch (const veskar::Failure&) {
      reads.shown.push_back(false);
      reads.last_fails = true;
      break;
    }
  } while (!files.at_end(veskar::converter::kSourceFile));
  files.close_all();
  return reads;
}

// The source line the pass failed at: the read that failed, or else the line it showed last.
std::size_t failing_line(const Reads& reads, const Pass& pass, bool at_a_read) {
  if (at_a_read) return reads.last_fails ? reads.start_lines.back() : 0;
  std::size_t shown = 0;
  for (std::size_t read = 0; read < reads.shown.size(); ++read) {
    if (reads.shown[read] && ++shown == pass.shown) return reads.start_lines[read];
  }
  return 0;
}

// Where the pass raises a failure of reading the source: the same call whatever the bytes.
const veskar::FailureLocation& source_read_location() {
  static const veskar::FailureLocation where = run_pass("", "").where;
  return where;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto [map, source] = veskar::testing::map_and_source(input);

  veskar::explain::Forecast forecast;
  {
    Files host(map, source);
    veskar::textfile::FileTable files(host, veskar::textfile::ProgramDevices{});
    forecast = veskar::explain::check_configuration(files, host, kSource).forecast;
  }
  const Pass pass = run_pass(map, source);

  if (!forecast.source_read || forecast.failure != pass.failure) std::abort();
  if (pass.failure != FailureCode::none) {
    const bool at_a_read = pass.where == source_read_location();
    if (forecast.shown_before_failure != pass.shown ||
        forecast.failure_line != failing_line(source_reads(source), pass, at_a_read)) {
      std::abort();
    }
    return 0;
  }
  if (forecast.shown != pass.shown || forecast.unmatched != pass.unmatched ||
      forecast.carried != pass.shown - pass.unmatched) {
    std::abort();
  }
  return 0;
}
