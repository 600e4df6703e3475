// The whole conversion pass over an arbitrary keyword map and source configuration, on real files
// in a temporary directory. The input is split at its first 0xFF byte: the map before it, the
// source after it (no 0xFF: all map, empty source). Every raised failure is an ordinary end;
// what counts is that nothing crashes, leaks or reads out of bounds, and that the target never
// holds more than the pass could have written.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "console/screen.hpp"
#include "converter/conversion_pass.hpp"
#include "lifecycle/failure.hpp"
#include "platform/byte_sink.hpp"
#include "platform/host_files.hpp"
#include "platform/memory_display.hpp"
#include "textfile/file_table.hpp"

namespace {

class NullSink final : public veskar::platform::ByteSink {
 public:
  void write(std::string_view) override {}
  void flush() override {}
};

const std::filesystem::path& workspace() {
  static const std::filesystem::path dir = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "veskar-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    std::filesystem::current_path(pattern);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(std::filesystem::current_path(ignored), ignored);
    });
    return std::filesystem::path(pattern);
  }();
  return dir;
}

void write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::filesystem::path& dir = workspace();
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find('\xff');
  const std::string_view map = input.substr(0, split);
  const std::string_view source =
      split == std::string_view::npos ? std::string_view{} : input.substr(split + 1);
  write_file(dir / "veskar.dat", map);
  write_file(dir / "SOURCE.CFG", source);

  NullSink out;
  veskar::platform::MemoryDisplay display;
  veskar::console::Screen screen(display, out, veskar::console::Redirection{false, true});
  veskar::platform::PosixHostFiles host;
  veskar::textfile::FileTable files(host, veskar::textfile::ConsoleDevices{});
  try {
    veskar::converter::conversion_pass(files, screen, "SOURCE.CFG", "TARGET.CFG");
  } catch (const veskar::Failure&) {
    files.close_all();
  }
  // Each output line is at most a map line plus a source line (or a 23-byte number) and CR LF,
  // and there is at most one per entry per source line.
  std::error_code no_file;
  const auto written = std::filesystem::file_size(dir / "TARGET.CFG", no_file);
  if (no_file) return 0;
  const auto bound = (map.size() / 3 + 1) * (source.size() + 1) * (map.size() + source.size() + 25);
  if (written > bound) std::abort();
  return 0;
}
