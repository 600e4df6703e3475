// The whole conversion pass over an arbitrary keyword map and source configuration, on files kept
// in memory under the file table the program uses. The input is split at its first 0xFF byte: the
// map before it, the source after it (no 0xFF: all map, empty source). Every raised failure is an
// ordinary end; what counts is that nothing crashes, leaks or reads out of bounds, and that the
// target never holds more than the pass could have written. Each input runs twice: as it is, where
// the pass applies the entries it kept from the map's first reading, and with the map given other
// bytes before every opening (an end-of-file mark and a count behind it) that read as the same
// lines, so that every line reads it afresh. Both must end alike and write the same target.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "console/screen.hpp"
#include "converter/conversion_pass.hpp"
#include "lifecycle/failure.hpp"
#include "platform/byte_sink.hpp"
#include "platform/memory_display.hpp"
#include "support/byte_sinks.hpp"
#include "support/fuzz_input.hpp"
#include "support/memory_host_files.hpp"
#include "textfile/file_table.hpp"

namespace {

using veskar::testing::NullSink;

// The map given other bytes before every opening when `map` is set.
class RewritingHostFiles final : public veskar::testing::MemoryHostFiles {
 public:
  explicit RewritingHostFiles(std::optional<std::string_view> map) : map_(map) {}

  veskar::platform::HostOpen open_existing(const std::string& path,
                                           veskar::platform::HostAccess access) override {
    if (map_ && path.ends_with(veskar::converter::kMapName)) {
      files.at(path).bytes = std::string(*map_) + '\x1a' + std::to_string(++opens_);
    }
    return MemoryHostFiles::open_existing(path, access);
  }

 private:
  std::optional<std::string_view> map_;
  int opens_ = 0;
};

struct Outcome {
  veskar::FailureCode failure = veskar::FailureCode::none;
  veskar::FailureLocation where;
  std::string target;
};

// The screen's lines are not looked at, so both runs of an input show theirs on one.
Outcome convert(veskar::console::Screen& screen, std::string_view map, std::string_view source,
                std::optional<std::string_view> rewritten_map) {
  RewritingHostFiles host(rewritten_map);
  host.add_file(host.here(veskar::converter::kMapName), std::string(map));
  host.add_file(host.here("SOURCE.CFG"), std::string(source));
  veskar::textfile::FileTable files(host, veskar::textfile::ProgramDevices{});
  Outcome outcome;
  try {
    veskar::converter::conversion_pass(files, screen, "SOURCE.CFG", "TARGET.CFG");
  } catch (const veskar::Failure& failure) {
    outcome.failure = failure.code();
    outcome.where = failure.where();
    files.close_all();
  }
  outcome.target = host.bytes_of(host.here("TARGET.CFG")).value_or("");
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto [map, source] = veskar::testing::map_and_source(input);
  NullSink out;
  veskar::platform::MemoryDisplay display;
  veskar::console::Screen screen(display, out, veskar::console::Redirection{false, true});
  const Outcome kept = convert(screen, map, source, std::nullopt);
  const Outcome fresh = convert(screen, map, source, map);
  if (kept.failure != fresh.failure || !(kept.where == fresh.where) ||
      kept.target != fresh.target) {
    std::abort();
  }
  // Each output line is at most a map line plus a source line (or a 23-byte number) and CR LF,
  // and there is at most one per entry per source line.
  const auto bound = (map.size() / 3 + 1) * (source.size() + 1) * (map.size() + source.size() + 25);
  if (kept.target.size() > bound) std::abort();
  return 0;
}
