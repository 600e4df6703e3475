// The conversion pass over a 100,000-line source and a 60-entry map, which it re-reads for every
// non-comment line, beside an awk script that does the same mapping with the map held in memory
// (map_lines.awk), both in the same run, and beside the bare host calls of re-reading the map. The
// ratios are printed at the end.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "console/screen.hpp"
#include "converter/conversion_pass.hpp"
#include "lifecycle/failure.hpp"
#include "platform/byte_sink.hpp"
#include "platform/host_files.hpp"
#include "platform/memory_display.hpp"
#include "textfile/file_table.hpp"

namespace {

constexpr int kSourceLines = 100'000;
constexpr int kEntries = 60;
constexpr int kNumericEvery = 6;  // every sixth entry is of kind "0": ten of the sixty

std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A temporary directory holding veskar.dat and SOURCE.CFG; it is the working directory while
// the benchmarks run, since the pass looks the map up there.
class Workspace {
 public:
  Workspace() {
    std::string pattern = (std::filesystem::temp_directory_path() / "veskar-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    dir_ = pattern;
    std::filesystem::current_path(dir_);
    write_map();
    write_source();
  }
  ~Workspace() {
    std::error_code ignored;
    std::filesystem::current_path(std::filesystem::temp_directory_path(), ignored);
    std::filesystem::remove_all(dir_, ignored);
  }
  const std::filesystem::path& dir() const { return dir_; }

 private:
  static std::string keyword(int entry) { return "keyword" + std::to_string(100 + entry); }

  void write_map() const {
    std::ofstream out(dir_ / "veskar.dat", std::ios::binary);
    for (int entry = 0; entry < kEntries; ++entry) {
      out << (entry % kNumericEvery == 0 ? "0" : "1") << "\r\n"
          << keyword(entry) << " \r\n"
          << "Target" << entry << " \r\n";
    }
  }

  // Config-like lines: a tenth comments, a fifth unknown keywords, the rest one map keyword each
  // in mixed case, with a value (a number with a trailing comment for numeric entries).
  void write_source() const {
    std::mt19937 random(20261222);
    std::ofstream out(dir_ / "SOURCE.CFG", std::ios::binary);
    for (int line = 0; line < kSourceLines; ++line) {
      const unsigned pick = random() % 10;
      if (pick == 0) {
        out << "; comment line " << line << " of the configuration\r\n";
        continue;
      }
      if (pick <= 2) {
        out << "Unknown" << random() % 50 << " some value that no entry carries\r\n";
        continue;
      }
      const int entry = static_cast<int>(random() % kEntries);
      std::string word = keyword(entry);
      for (char& c : word) {
        if (random() % 2 == 0 && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      }
      if (entry % kNumericEvery == 0) {
        out << word << ' ' << random() % 100000 << " ; a number and its comment\r\n";
      } else {
        out << word << " C:\\SOME\\PATH\\" << line << "\\ and a text value\r\n";
      }
    }
  }

  std::filesystem::path dir_;
};

Workspace& workspace() {
  static Workspace instance;
  return instance;
}

void BM_conversion_pass(benchmark::State& state) {
  workspace();
  const int null_fd = ::open("/dev/null", O_WRONLY);
  for (auto _ : state) {
    // Shown lines go to standard output as with redirected output, here to /dev/null.
    veskar::platform::FdSink out(null_fd);
    veskar::platform::MemoryDisplay display;
    veskar::console::Screen screen(display, out, veskar::console::Redirection{false, true});
    veskar::platform::PosixHostFiles host;
    veskar::textfile::FileTable files(host, veskar::textfile::ConsoleDevices{});
    try {
      veskar::converter::conversion_pass(files, screen, "SOURCE.CFG", "OUT.CFG");
    } catch (const veskar::Failure& failure) {
      state.SkipWithError(failure.what());
      break;
    }
  }
  ::close(null_fd);
  state.SetItemsProcessed(state.iterations() * kSourceLines);
}

void BM_awk_baseline(benchmark::State& state) {
  workspace();
  const std::filesystem::path script =
      std::filesystem::path(__FILE__).parent_path() / "map_lines.awk";
  const std::string command = "LC_ALL=C awk -v map=veskar.dat -v target=AWK.CFG -f '" +
                              script.string() + "' SOURCE.CFG > /dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("awk failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * kSourceLines);
  // Both must have done the same work for the ratio to mean anything.
  if (slurp(workspace().dir() / "OUT.CFG") != slurp(workspace().dir() / "AWK.CFG")) {
    state.SkipWithError("awk and the pass wrote different targets");
  }
}

// The part of the pass that no code of ours can shorten: for every non-comment line the host
// calls that re-reading the map costs (working directory, open, device information, one read
// per 512 bytes and the one that finds the end, close), and nothing else.
void BM_map_reread_floor(benchmark::State& state) {
  workspace();
  int non_comment_lines = 0;
  {
    std::ifstream in("SOURCE.CFG", std::ios::binary);
    for (std::string line; std::getline(in, line);) non_comment_lines += line[0] != ';';
  }
  char buffer[512];
  char cwd[4096];
  struct stat info;
  for (auto _ : state) {
    for (int line = 0; line < non_comment_lines; ++line) {
      benchmark::DoNotOptimize(::getcwd(cwd, sizeof cwd));
      const int fd = ::open("veskar.dat", O_RDONLY);
      ::fstat(fd, &info);
      while (::read(fd, buffer, sizeof buffer) > 0) {
      }
      ::close(fd);
    }
  }
  state.SetItemsProcessed(state.iterations() * kSourceLines);
}

BENCHMARK(BM_conversion_pass)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_awk_baseline)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_map_reread_floor)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) times_[run.run_name.function_name] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    const auto pass = times_.find("BM_conversion_pass");
    const auto awk = times_.find("BM_awk_baseline");
    const auto floor = times_.find("BM_map_reread_floor");
    if (pass == times_.end() || awk == times_.end() || floor == times_.end()) return;
    std::printf("awk / conversion pass:      %.2f (goal: at least 4)\n",
                awk->second / pass->second);
    std::printf("awk / map re-read floor:    %.2f (the best ratio the host allows)\n",
                awk->second / floor->second);
    std::printf("conversion pass / floor:    %.2f\n", pass->second / floor->second);
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
