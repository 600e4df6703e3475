// What the terminal receives for shown lines: 10,000 lines of 60 bytes through the screen model
// and the terminal display into a pipe. The counter terminal_bytes_per_text_byte is the figure to
// watch (each line one run of glyphs plus a line change, a scroll one line feed: close to 1), on a
// terminal of the PC's size and on a smaller one.
// The baseline writes the same text with CR LF straight into the same pipe, in the same buffer
// size, so the time of the screen path reads as a ratio to it.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "console/screen.hpp"
#include "platform/byte_sink.hpp"
#include "platform/posix/byte_sink.hpp"
#include "platform/posix/terminal.hpp"
#include "platform/terminal_display.hpp"
#include "support/byte_sinks.hpp"

namespace {

constexpr int kLines = 10'000;
constexpr std::size_t kLineBytes = 60;

// A pipe whose far end is read and thrown away by a thread, as a terminal would.
class DrainedPipe {
 public:
  DrainedPipe() {
    if (::pipe(fds_) != 0) std::abort();
    reader_ = std::thread([fd = fds_[0]] {
      char buffer[65536];
      while (::read(fd, buffer, sizeof buffer) > 0) {
      }
    });
  }
  ~DrainedPipe() {
    ::close(fds_[1]);
    reader_.join();
    ::close(fds_[0]);
  }
  int fd() const { return fds_[1]; }

 private:
  int fds_[2] = {-1, -1};
  std::thread reader_;
};

std::string sample_line(int n) {
  std::string line(kLineBytes, ' ');
  for (std::size_t i = 0; i < kLineBytes; ++i) {
    line[i] = static_cast<char>('A' + (n + static_cast<int>(i)) % 26);
  }
  return line;
}

using veskar::testing::NullSink;

void BM_RawTextBaseline(benchmark::State& state) {
  DrainedPipe pipe;
  std::uint64_t written = 0;
  for (auto _ : state) {
    veskar::platform::FdSink sink(pipe.fd());
    for (int n = 0; n < kLines; ++n) {
      sink.write(sample_line(n));
      sink.write("\r\n");
      written += kLineBytes + 2;
    }
    sink.flush();
  }
  state.counters["terminal_bytes_per_text_byte"] = static_cast<double>(written) /
                                                   static_cast<double>(kLines * kLineBytes) /
                                                   static_cast<double>(state.iterations());
}
BENCHMARK(BM_RawTextBaseline)->Unit(benchmark::kMillisecond);

// The shown lines on a terminal of the given size, the bytes it received counted.
void screen_lines(benchmark::State& state, veskar::platform::TerminalSize terminal) {
  DrainedPipe pipe;
  std::uint64_t written = 0;
  for (auto _ : state) {
    veskar::platform::FdOutput output(pipe.fd());
    veskar::platform::TerminalDisplay display(output, terminal, false);
    NullSink out;
    veskar::console::Screen screen(display, out, {});
    screen.clear();
    screen.flush();
    const std::uint64_t start = display.bytes_written();
    for (int n = 0; n < kLines; ++n) screen.show_line(sample_line(n));
    screen.flush();
    written += display.bytes_written() - start;
  }
  state.counters["terminal_bytes_per_text_byte"] = static_cast<double>(written) /
                                                   static_cast<double>(kLines * kLineBytes) /
                                                   static_cast<double>(state.iterations());
}

void BM_ScreenLinesThroughTerminalDisplay(benchmark::State& state) {
  screen_lines(state, {80, 25});
}
BENCHMARK(BM_ScreenLinesThroughTerminalDisplay)->Unit(benchmark::kMillisecond);

// The same on a terminal of 80 by 12, which shows a window onto the screen: once the window has
// reached the foot of the text window, a shown line costs what it costs on the whole screen.
void BM_ScreenLinesThroughAWindow(benchmark::State& state) {
  screen_lines(state, {80, 12});
}
BENCHMARK(BM_ScreenLinesThroughAWindow)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
