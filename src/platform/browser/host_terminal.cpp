// The console of the page: an 80 by 25 PC screen in the terminal widget, the keys typed into it.
// The widget is both standard input and standard output; nothing is ever redirected. The files
// are those of the runtime's in-memory file system.
#include "platform/host_terminal.hpp"

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/browser/terminal.hpp"
#include "platform/browser/terminal_keys.hpp"
#include "platform/byte_sink.hpp"
#include "platform/host_files.hpp"
#include "platform/posix/host_files.hpp"
#include "platform/posix/write_fully.hpp"
#include "platform/standard_descriptors.hpp"
#include "platform/terminal_display.hpp"

namespace veskar::platform {
namespace {

class PageOutput final : public TerminalOutput {
 public:
  std::size_t write(std::string_view bytes) override {
    browser::page_write(bytes);
    return bytes.size();
  }
};

// Kept until flushed, like standard output on any host, so that the report and what the display
// drew reach the widget in the order the program flushed them.
class PageSink final : public ByteSink {
 public:
  ~PageSink() override { flush(); }
  void write(std::string_view bytes) override { buffer_.append(bytes); }
  void flush() override {
    browser::page_write(buffer_);
    buffer_.clear();
  }

 private:
  std::string buffer_;
};

class PageConsole final : public HostConsole {
 public:
  bool input_redirected() const override { return false; }
  bool output_redirected() const override { return false; }
  Display& display() override { return display_; }
  KeySource& keys() override { return keys_; }
  ByteSink& standard_output() override { return out_; }
  // The widget keeps no modes of the program's beyond those the display's finish undoes.
  void restore() override {}

 private:
  PageOutput output_;
  TerminalDisplay display_{output_, {80, 25}, false};
  PageSink out_;
  browser::PageKeys keys_;
};

}  // namespace

// The page's standard streams are the widget, never descriptors that could be closed.
void claim_standard_descriptors() noexcept {}

std::unique_ptr<HostConsole> open_host_console() {
  return std::make_unique<PageConsole>();
}

// Standard input is the widget, which holds no file.
std::unique_ptr<HostFiles> open_host_files(std::string drive_folder) {
  return std::make_unique<PosixHostFiles>(std::move(drive_folder), std::vector<int>{});
}

void write_standard_output(std::string_view bytes) {
  browser::page_write(bytes);
}

// Standard error is the runtime's own, which the page's worker hands to the page: the words after
// a failure are shown beside the screen, not on it.
void write_standard_error(std::string_view bytes) {
  write_fully(STDERR_FILENO, bytes.data(), bytes.size());
}

}  // namespace veskar::platform
