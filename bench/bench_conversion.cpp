// The conversion pass over a 100,000-line source and a 60-entry map of kind-1 entries, which it
// opens and reads for every non-comment line, beside two baselines measured in the same run: a
// bare loop that makes only the host calls the map's rules force, with the least work between
// them, and an awk script that does the same mapping with the map held in memory
// (map_lines.awk). All three write the same target. The ratios are printed at the end.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen.hpp"
#include "converter/conversion_pass.hpp"
#include "lifecycle/failure.hpp"
#include "platform/byte_sink.hpp"
#include "platform/memory_display.hpp"
#include "platform/posix/byte_sink.hpp"
#include "platform/posix/file_calls.hpp"
#include "support/scratch_directory.hpp"
#include "textfile/file_table.hpp"

namespace {

constexpr int kSourceLines = 100'000;
constexpr int kEntries = 60;

using veskar::testing::read_host_file;

// A scratch directory holding veskar.dat and SOURCE.CFG; it is the working directory while
// the benchmarks run, since the pass looks the map up there.
class Workspace {
 public:
  Workspace() {
    write_map();
    write_source();
  }
  const std::filesystem::path& dir() const { return scratch_.dir(); }

 private:
  static std::string keyword(int entry) { return "keyword" + std::to_string(100 + entry); }

  void write_map() const {
    std::ofstream out(dir() / "veskar.dat", std::ios::binary);
    for (int entry = 0; entry < kEntries; ++entry) {
      out << "1\r\n"
          << keyword(entry) << " \r\n"
          << "Target" << entry << " \r\n";
    }
  }

  // Config-like lines: a tenth comments, a fifth unknown keywords, the rest one map keyword each
  // in mixed case, with a value.
  void write_source() const {
    std::mt19937 random(20261222);
    std::ofstream out(dir() / "SOURCE.CFG", std::ios::binary);
    for (int line = 0; line < kSourceLines; ++line) {
      const auto pick = random() % 10;
      if (pick == 0) {
        out << "; comment line " << line << " of the configuration\r\n";
        continue;
      }
      if (pick <= 2) {
        out << "Unknown" << random() % 50 << " some value that no entry carries\r\n";
        continue;
      }
      std::string word = keyword(static_cast<int>(random() % kEntries));
      for (char& c : word) {
        if (random() % 2 == 0 && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      }
      out << word << " C:\\SOME\\PATH\\" << line << "\\ and a text value\r\n";
    }
  }

  veskar::testing::ScratchDirectory scratch_{"veskar-bench-"};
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
    veskar::textfile::FileTable files(host, veskar::textfile::ProgramDevices{});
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
  const std::filesystem::path script = std::filesystem::path(VESKAR_BENCH_DIR) / "map_lines.awk";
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
  if (read_host_file(workspace().dir() / "OUT.CFG") !=
      read_host_file(workspace().dir() / "AWK.CFG")) {
    state.SkipWithError("awk and the pass wrote different targets");
  }
}

// Bytes written to a descriptor in pieces of one size, as the file rules write the target and
// the program's output sink writes what it shows.
class PieceWriter {
 public:
  PieceWriter(int fd, std::size_t piece) : fd_(fd), piece_(piece) { buffer_.reserve(piece); }
  ~PieceWriter() { flush(); }
  void put(std::string_view bytes) {
    while (!bytes.empty()) {
      const std::size_t taken = std::min(piece_ - buffer_.size(), bytes.size());
      buffer_.append(bytes.substr(0, taken));
      bytes.remove_prefix(taken);
      if (buffer_.size() == piece_) flush();
    }
  }
  void flush() {
    if (!buffer_.empty() && ::write(fd_, buffer_.data(), buffer_.size()) < 0) std::abort();
    buffer_.clear();
  }

 private:
  int fd_;
  std::size_t piece_;
  std::string buffer_;
};

// The baseline: for every non-comment line the host calls that the map's rules force (open, the
// size, one read of the whole map, close), the source read 512 bytes at a time and the target
// written so, shown lines buffered as the program buffers them; between the calls the plainest
// work: the entries split again only when the map's bytes changed, and tried one by one. Written
// for this workload only (CR LF line ends, kind-1 entries, no end-of-file mark, no failures).
void BM_bare_loop(benchmark::State& state) {
  workspace();
  struct Entry {
    std::string_view keyword;
    std::string_view target;
  };
  for (auto _ : state) {
    const int source = ::open("SOURCE.CFG", O_RDONLY);
    const int target = ::open("BARE.CFG", O_WRONLY | O_CREAT | O_TRUNC, 0666);
    const int shown = ::open("/dev/null", O_WRONLY);
    {
      PieceWriter out(target, 512);
      PieceWriter screen(shown, 8192);
      std::string map;
      std::string last_map;
      std::vector<Entry> entries;
      std::string pending;
      std::string output;
      char buffer[512];
      for (ssize_t got; (got = ::read(source, buffer, sizeof buffer)) > 0;) {
        pending.append(buffer, static_cast<std::size_t>(got));
        std::size_t start = 0;
        for (std::size_t end; (end = pending.find("\r\n", start)) != std::string::npos;
             start = end + 2) {
          const std::string_view line(pending.data() + start, end - start);
          if (!line.empty() && line[0] == ';') continue;
          screen.put(line);
          screen.put("\r\n");
          const int fd = ::open("veskar.dat", O_RDONLY);
          struct stat info;
          ::fstat(fd, &info);
          map.resize(static_cast<std::size_t>(info.st_size) + 1);
          const ssize_t read = ::read(fd, map.data(), map.size());
          map.resize(static_cast<std::size_t>(std::max<ssize_t>(read, 0)));
          ::close(fd);
          if (map != last_map) {
            last_map = map;
            entries.clear();
            std::vector<std::string_view> fields;
            for (std::size_t from = 0, to; (to = last_map.find("\r\n", from)) != std::string::npos;
                 from = to + 2) {
              fields.emplace_back(last_map.data() + from, to - from);
            }
            for (std::size_t f = 0; f + 2 < fields.size(); f += 3) {
              if (fields[f] == "1") entries.push_back({fields[f + 1], fields[f + 2]});
            }
          }
          for (const Entry& entry : entries) {
            if (line.size() < entry.keyword.size()) continue;
            bool matches = true;
            for (std::size_t i = 0; i < entry.keyword.size() && matches; ++i) {
              char c = line[i];
              if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
              matches = c == entry.keyword[i];
            }
            if (!matches) continue;
            output.assign(entry.target);
            output.append(line.substr(entry.keyword.size()));
            output.append("\r\n");
            out.put(output);
          }
        }
        pending.erase(0, start);
      }
    }
    ::close(source);
    ::close(target);
    ::close(shown);
  }
  state.SetItemsProcessed(state.iterations() * kSourceLines);
  if (read_host_file(workspace().dir() / "OUT.CFG") !=
      read_host_file(workspace().dir() / "BARE.CFG")) {
    state.SkipWithError("the bare loop and the pass wrote different targets");
  }
}

BENCHMARK(BM_conversion_pass)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_bare_loop)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_awk_baseline)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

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
    const auto bare = times_.find("BM_bare_loop");
    const auto awk = times_.find("BM_awk_baseline");
    if (pass == times_.end() || bare == times_.end() || awk == times_.end()) return;
    std::printf("conversion pass / bare loop: %.2f\n", pass->second / bare->second);
    std::printf("conversion pass / awk:       %.2f\n", pass->second / awk->second);
    std::printf("bare loop / awk:             %.2f\n", bare->second / awk->second);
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
