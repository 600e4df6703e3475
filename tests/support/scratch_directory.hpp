// A scratch directory of a test's, a benchmark's or a fuzz target's own: made fresh under the
// system's temporary directory, the working directory while it lives (the program looks the
// keyword map up there by its bare name), and removed with all it holds afterwards. No test
// framework is needed: a directory that cannot be made throws (std::filesystem_error).
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <string_view>

namespace veskar::testing {

inline std::string read_host_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_host_file(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

class ScratchDirectory {
 public:
  explicit ScratchDirectory(std::string_view prefix = "veskar-") {
    static std::mt19937_64 names{std::random_device{}()};
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    // Made only where nothing has that name yet, so two never share one, on any host.
    do {
      dir_ = base / (std::string(prefix) + std::to_string(names() % 1'000'000'000));
    } while (!std::filesystem::create_directory(dir_));
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
  }
  ~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
    std::filesystem::remove_all(dir_, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::filesystem::path& dir() const { return dir_; }

  void write(const std::string& name, std::string_view bytes) const {
    write_host_file(dir_ / name, bytes);
  }
  // Nothing when there is no such file.
  std::optional<std::string> read(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  std::filesystem::path dir_;
  std::filesystem::path previous_;
};

}  // namespace veskar::testing
