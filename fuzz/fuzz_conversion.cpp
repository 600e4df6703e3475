// The whole conversion pass over an arbitrary keyword map and source configuration, on real files
// in a temporary directory. The input is split at its first 0xFF byte: the map before it, the
// source after it (no 0xFF: all map, empty source). Every raised failure is an ordinary end;
// what counts is that nothing crashes, leaks or reads out of bounds, and that the target never
// holds more than the pass could have written. Each input runs twice: as it is, where the pass
// applies the entries it kept from the map's first reading, and with the map given other bytes
// before every opening (an end-of-file mark and a count behind it) that read as the same lines,
// so that every line reads it afresh. Both must end alike and write the same target.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "console/screen.hpp"
#include "converter/conversion_pass.hpp"
#include "lifecycle/failure.hpp"
#include "platform/byte_sink.hpp"
#include "platform/memory_display.hpp"
#include "support/byte_sinks.hpp"
#include "support/forwarding_host_files.hpp"
#include "support/scratch_directory.hpp"
#include "textfile/file_table.hpp"

namespace {

using veskar::testing::NullSink;

using veskar::testing::write_host_file;

// The host's files, with the map written anew before every opening when `map` is set.
class RewritingHostFiles final : public veskar::testing::ForwardingHostFiles {
 public:
  explicit RewritingHostFiles(std::optional<std::string_view> map) : map_(map) {}

  veskar::platform::HostOpen open_existing(const std::string& path,
                                           veskar::platform::HostAccess access) override {
    if (map_ && std::filesystem::path(path).filename() == veskar::converter::kMapName) {
      write_host_file(path, std::string(*map_) + '\x1a' + std::to_string(++opens_));
    }
    return ForwardingHostFiles::open_existing(path, access);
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

Outcome convert(const std::filesystem::path& dir, std::optional<std::string_view> rewritten_map) {
  NullSink out;
  veskar::platform::MemoryDisplay display;
  veskar::console::Screen screen(display, out, veskar::console::Redirection{false, true});
  RewritingHostFiles host(rewritten_map);
  veskar::textfile::FileTable files(host, veskar::textfile::ProgramDevices{});
  Outcome outcome;
  try {
    veskar::converter::conversion_pass(files, screen, "SOURCE.CFG", "TARGET.CFG");
  } catch (const veskar::Failure& failure) {
    outcome.failure = failure.code();
    outcome.where = failure.where();
    files.close_all();
  }
  outcome.target = veskar::testing::read_host_file(dir / "TARGET.CFG");
  return outcome;
}

// One for the whole run, the working directory throughout; removed when the run ends.
const std::filesystem::path& workspace() {
  static const veskar::testing::ScratchDirectory scratch("veskar-fuzz-");
  return scratch.dir();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::filesystem::path& dir = workspace();
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find('\xff');
  const std::string_view map = input.substr(0, split);
  const std::string_view source =
      split == std::string_view::npos ? std::string_view{} : input.substr(split + 1);
  write_host_file(dir / "veskar.dat", map);
  write_host_file(dir / "SOURCE.CFG", source);
  std::filesystem::remove(dir / "TARGET.CFG");
  const Outcome kept = convert(dir, std::nullopt);
  write_host_file(dir / "SOURCE.CFG", source);
  std::filesystem::remove(dir / "TARGET.CFG");
  const Outcome fresh = convert(dir, map);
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
