// The page's terminal: an 80 by 25 PC screen in the terminal widget, the keys typed into it.
// The widget is both standard input and standard output; nothing is ever redirected.
#include "platform/host_terminal.hpp"

#include <memory>

#include "platform/browser/byte_sink.hpp"
#include "platform/browser/terminal.hpp"
#include "platform/browser/terminal_keys.hpp"
#include "platform/terminal_display.hpp"

namespace veskar::platform {
namespace {

class PageHostTerminal final : public HostTerminal {
 public:
  bool input_redirected() const override { return false; }
  bool output_redirected() const override { return false; }
  Display& display() override { return display_; }
  KeySource& keys() override { return keys_; }
  ByteSink& standard_output() override { return out_; }
  // The widget keeps no modes of the program's beyond those the display's finish undoes.
  void restore() override {}

 private:
  browser::PageOutput output_;
  TerminalDisplay display_{output_, kPcScreen, false};
  browser::PageSink out_;
  browser::PageKeys keys_;
};

}  // namespace

std::unique_ptr<HostTerminal> open_host_terminal() {
  return std::make_unique<PageHostTerminal>();
}

}  // namespace veskar::platform
