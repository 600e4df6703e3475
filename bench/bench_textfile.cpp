// Reading through the numbered text files against the host's plain calls for the same bytes:
// lines per second over a 100,000-line file read 512 bytes at a time, and the cycle of a 2 KB map
// file as the conversion pass makes it once per source line (open, read whole, close) against
// open, fstat, one read and close. Each subject reports its time as a ratio to its baseline
// measured in the same run, and the host calls that one cycle makes.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/posix/file_calls.hpp"
#include "support/forwarding_host_files.hpp"
#include "support/scratch_directory.hpp"
#include "textfile/file_table.hpp"

namespace {

using veskar::platform::PosixHostFiles;

constexpr int kLines = 100'000;
constexpr std::size_t kMapBytes = 2048;

// The scratch directory holding the file and the map, the working directory throughout.
struct Fixture {
  veskar::testing::ScratchDirectory scratch{"vkbench"};

  Fixture() {
    std::ofstream lines(scratch.dir() / "BINKLEY.CFG", std::ios::binary);
    for (int i = 0; i < kLines; ++i) lines << "Address 2:332/" << i << ".0 ; node line\r\n";
    std::string entries;
    while (entries.size() + 32 <= kMapBytes) entries += "1\r\nkeyword\r\nTargetKeyword\r\n";
    entries.resize(kMapBytes, ' ');
    scratch.write("veskar.dat", entries);
  }
};

Fixture& fixture() {
  static Fixture instance;
  return instance;
}

double g_read_baseline_ns = 0;
double g_open_baseline_ns = 0;

// Reads the bytes 512 at a time and counts the CRs: the host's floor for the same work.
long plain_read(const char* path) {
  const int fd = ::open(path, O_RDONLY);
  char buffer[512];
  long lines = 0;
  for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) {
    for (ssize_t i = 0; i < got; ++i) lines += buffer[i] == '\r';
  }
  ::close(fd);
  return lines;
}

void BM_ReadLinesBaseline(benchmark::State& state) {
  fixture();
  for (auto _ : state) benchmark::DoNotOptimize(plain_read("BINKLEY.CFG"));
  state.SetItemsProcessed(state.iterations() * kLines);
}

void BM_ReadLines(benchmark::State& state) {
  fixture();
  PosixHostFiles host;
  for (auto _ : state) {
    veskar::textfile::FileTable files(host, {});
    files.open_for_reading("BINKLEY.CFG", 1);
    long lines = 0;
    while (!files.at_end(1)) {
      benchmark::DoNotOptimize(files.read_line(1).data());
      ++lines;
    }
    files.close(1);
    if (lines != kLines) state.SkipWithError("wrong line count");
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}

void BM_MapCycleBaseline(benchmark::State& state) {
  fixture();
  char buffer[kMapBytes + 1];
  for (auto _ : state) {
    const int fd = ::open("veskar.dat", O_RDONLY);
    struct stat info;
    ::fstat(fd, &info);
    benchmark::DoNotOptimize(::read(fd, buffer, sizeof buffer));
    ::close(fd);
  }
}

void BM_MapCycle(benchmark::State& state) {
  fixture();
  veskar::testing::ForwardingHostFiles host;
  veskar::textfile::FileTable files(host, {});
  long calls_per_cycle = 0;
  for (auto _ : state) {
    const long before = host.host_calls();
    files.open_for_reading("veskar.dat", 3);
    benchmark::DoNotOptimize(files.read_whole(3));
    files.close(3);
    calls_per_cycle = host.host_calls() - before;
  }
  state.counters["host_calls_per_cycle"] = static_cast<double>(calls_per_cycle);
}

BENCHMARK(BM_ReadLinesBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapCycleBaseline)->Unit(benchmark::kMicrosecond)->Iterations(100'000);
BENCHMARK(BM_MapCycle)->Unit(benchmark::kMicrosecond)->Iterations(100'000);

// Prints each subject's time per iteration as a ratio to its baseline from the same run.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      const std::string name = run.benchmark_name();
      const double ns = run.GetAdjustedRealTime();
      if (name.starts_with("BM_ReadLinesBaseline")) {
        g_read_baseline_ns = ns;
      } else if (name.starts_with("BM_MapCycleBaseline")) {
        g_open_baseline_ns = ns;
      } else if (name.starts_with("BM_ReadLines") && g_read_baseline_ns > 0) {
        std::printf("  ReadLines / baseline: %.2f\n", ns / g_read_baseline_ns);
      } else if (name.starts_with("BM_MapCycle") && g_open_baseline_ns > 0) {
        std::printf("  MapCycle / baseline: %.2f\n", ns / g_open_baseline_ns);
      }
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
