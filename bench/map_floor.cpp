// The floor under a conversion whose map does not change: for every line the pass shows, the
// work that its rules force and nothing else. The map is opened, its size asked, its bytes read
// in one read and the file closed, and the reading is compared with the one before, since an
// edit that keeps the size must count from the next line on. No line is matched, shown or
// written. Run under callgrind by bench/pass_costs.py, once as
//
//     map_floor MAP SOURCE
//
// and once with --no-compare behind: the difference is what the comparison alone costs.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

namespace {

std::string read_all(const char* path) {
  std::string bytes;
  const int fd = ::open(path, O_RDONLY);
  if (fd < 0) return bytes;
  char buffer[65536];
  for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) {
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: map_floor MAP SOURCE [--no-compare]\n", stderr);
    return 2;
  }
  const bool compare = argc < 4 || std::string_view(argv[3]) != "--no-compare";
  const std::string source = read_all(argv[2]);
  std::string reading;
  std::string last;
  long shown = 0;
  long changed = 0;
  // Lines end with CR LF or, in a file saved so, with LF alone.
  for (std::size_t start = 0, end; start < source.size(); start = end + 1) {
    end = source.find('\n', start);
    if (end == std::string::npos) end = source.size();
    if (end > start && source[start] == ';') continue;
    ++shown;
    const int fd = ::open(argv[1], O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0) return 1;
    reading.resize(static_cast<std::size_t>(info.st_size) + 1);
    const ssize_t got = ::read(fd, reading.data(), reading.size());
    ::close(fd);
    if (got < 0) return 1;
    reading.resize(static_cast<std::size_t>(got));
    if (compare &&
        (reading.size() != last.size() || std::memcmp(reading.data(), last.data(), last.size()))) {
      ++changed;
    }
    // The reading becomes the last one without a copy, as the pass keeps it.
    std::swap(reading, last);
  }
  std::printf("%ld lines shown, the map changed %ld times\n", shown, changed);
  return 0;
}
