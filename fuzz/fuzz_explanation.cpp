// The explanation of a source held to the real conversion of the same files: over an arbitrary
// keyword map and source configuration, kept in memory, what the explanation says each line up to
// the stop writes must be the target that the pass writes, byte for byte, the lines it says are
// left must be those the --unmatched file gets, and the stop it names the pass's failure. The
// input is split at its first 0xFF byte: the map before it, the source after it (no 0xFF: all
// map, empty source).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "console/screen.hpp"
#include "converter/conversion_pass.hpp"
#include "explain/explanation.hpp"
#include "lifecycle/failure.hpp"
#include "platform/memory_display.hpp"
#include "support/byte_sinks.hpp"
#include "support/fuzz_input.hpp"
#include "support/memory_host_files.hpp"
#include "textfile/file_table.hpp"

namespace {

using veskar::FailureCode;
using veskar::converter::kMapName;

constexpr std::string_view kSource = "SOURCE.CFG";
constexpr std::string_view kTarget = "TARGET.CFG";
constexpr std::string_view kUnmatched = "LEFT.TXT";

struct Files final : veskar::testing::MemoryHostFiles {
  Files(std::string_view map, std::string_view source) {
    add_file(here(kMapName), std::string(map));
    add_file(here(kSource), std::string(source));
  }
};

// What the explanation says the pass leaves: stopped at its first stop, it writes nothing behind.
struct Told {
  std::string target;
  std::string unmatched;
  FailureCode failure = FailureCode::none;
};

Told told(const veskar::explain::Explanation& explanation) {
  Told said;
  for (const veskar::explain::ExplainedLine& line : explanation.lines) {
    if (line.after_stop) break;
    for (const auto& entry : line.entries) said.target += entry.written + "\r\n";
    if (line.fate == veskar::explain::LineFate::left) said.unmatched += line.text + "\r\n";
    if (line.fate == veskar::explain::LineFate::stops) {
      said.failure = line.failure;
      break;
    }
  }
  return said;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto [map, source] = veskar::testing::map_and_source(input);

  Told expected;
  {
    Files host(map, source);
    veskar::textfile::FileTable files(host, veskar::textfile::ProgramDevices{});
    const veskar::explain::Explanation explanation =
        veskar::explain::explain_configuration(files, host, kSource);
    if (!explanation.check.forecast.source_read) std::abort();
    expected = told(explanation);
  }

  Files host(map, source);
  veskar::testing::NullSink out;
  veskar::platform::MemoryDisplay display;
  veskar::console::Screen screen(display, out, veskar::console::Redirection{false, true});
  FailureCode failure = FailureCode::none;
  {
    veskar::textfile::FileTable files(host, veskar::textfile::ProgramDevices{});
    try {
      veskar::converter::conversion_pass(files, screen, kSource, kTarget, kUnmatched);
    } catch (const veskar::Failure& raised) {
      failure = raised.code();
    }
    files.close_all(failure == FailureCode::none ? veskar::textfile::RunEnd::normal
                                                 : veskar::textfile::RunEnd::cut_short);
  }
  if (failure != expected.failure ||
      host.bytes_of(host.here(kTarget)).value_or("") != expected.target ||
      host.bytes_of(host.here(kUnmatched)).value_or("") != expected.unmatched) {
    std::abort();
  }
  return 0;
}
