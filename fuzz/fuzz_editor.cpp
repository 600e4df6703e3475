// Arbitrary key streams into the answer editor, answer after answer, on screens of several
// sizes. Whatever the keys: no answer is longer than 255 bytes, the cursor never leaves the
// screen, every display call stays inside the screen, and when an answer ends the screen shows
// it from its origin, with only blanks behind it.
//
// Input: the first byte chooses the screen size, the redirection and which keys count as typed
// ahead; then each byte is a character key, except 00h: 00h and a scan code is a two-byte key,
// 00h 00h the Ctrl+Break key.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "console/answer_editor.hpp"
#include "console/screen.hpp"
#include "lifecycle/failure.hpp"
#include "platform/byte_sink.hpp"
#include "platform/display.hpp"
#include "platform/keys.hpp"
#include "support/byte_sinks.hpp"

namespace {

using veskar::platform::Key;

// A display that only checks that every call keeps to the screen.
class CheckingDisplay final : public veskar::platform::Display {
 public:
  CheckingDisplay(int width, int height) : width_(width), height_(height) {}
  int width() const override { return width_; }
  int height() const override { return height_; }
  void put(int line, int column, std::string_view bytes) override {
    check(line, column);
    if (column - 1 + static_cast<int>(bytes.size()) > width_) std::abort();
  }
  void clear_lines(int first, int last) override { range(first, last); }
  void scroll_up(int first, int last) override { range(first, last); }
  void move_cursor(int line, int column) override { check(line, column); }
  void show_cursor(veskar::platform::CursorShape) override {}
  void hide_cursor() override {}
  void bell() override {}
  void flush() override {}
  void finish(int line, int column) override { check(line, column); }

 private:
  void check(int line, int column) const {
    if (line < 1 || line > height_ || column < 1 || column > width_) std::abort();
  }
  void range(int first, int last) const {
    if (first < 1 || first > last || last > height_) std::abort();
  }
  int width_;
  int height_;
};

using veskar::testing::NullSink;

// The cursor, pending wrap included, stays on the screen.
void check_cursor(const veskar::console::Screen& screen) {
  if (screen.line() < 1 || screen.line() > screen.height() || screen.column() < 1 ||
      screen.column() > screen.width() + 1) {
    std::abort();
  }
}

// Checks the cursor at every look at the keys, so after every key the editor handled.
class FuzzKeys final : public veskar::platform::KeySource {
 public:
  FuzzKeys(const std::uint8_t* data, std::size_t size, bool all_waiting)
      : data_(data), size_(size), all_waiting_(all_waiting) {}

  std::optional<Key> take(bool wait) override {
    if (screen_ != nullptr) check_cursor(*screen_);
    if (at_ >= size_) {
      ended_ = true;
      return std::nullopt;
    }
    // Without waiting, letters and all keys in the all-waiting mode are in the type-ahead.
    const std::uint8_t first = data_[at_];
    if (!wait && !all_waiting_ && !(first >= 'a' && first <= 'z')) return std::nullopt;
    ++at_;
    if (first != 0) return Key::byte(first);
    if (at_ >= size_) return Key::break_key();
    return Key::two_byte(data_[at_++]);
  }
  bool ended() const override { return ended_; }
  void discard() override {}
  bool more() const { return at_ < size_; }
  void watch(const veskar::console::Screen& screen) { screen_ = &screen; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
  bool all_waiting_;
  bool ended_ = false;
  const veskar::console::Screen* screen_ = nullptr;
};

struct Size {
  int width, height;
};
constexpr Size kSizes[] = {{80, 25}, {20, 5}, {8, 3}, {40, 10}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t options = data[0];
  const Size screen_size = kSizes[options & 3];
  const veskar::console::Redirection redirection{(options & 4) != 0, (options & 8) != 0};
  CheckingDisplay display(screen_size.width, screen_size.height);
  NullSink out;
  veskar::console::Screen screen(display, out, redirection);
  FuzzKeys keys(data + 1, size - 1, (options & 16) != 0);
  keys.watch(screen);
  const bool echo = !(redirection.input && redirection.output);
  screen.clear();
  try {
    while (keys.more()) {
      screen.write_bytes("? ");
      if (screen.pending_wrap() && !redirection.output) screen.new_line();
      const int origin_line = screen.line();
      const int origin_column = screen.column();
      const std::uint64_t scrolls = screen.scrolls();
      const std::string answer = veskar::console::read_answer_line(screen, keys);
      if (answer.size() > veskar::console::kMaxAnswer) std::abort();
      check_cursor(screen);
      if (echo) {
        // The answer's cells from its origin (followed up through the scrolls), then blanks to
        // the end of the text window.
        const int width = screen.width();
        long offset =
            static_cast<long>(origin_line - static_cast<int>(screen.scrolls() - scrolls) - 1) *
                width +
            origin_column - 1;
        for (std::size_t i = 0; i < answer.size(); ++i, ++offset) {
          if (offset < 0) continue;
          const auto& cell = screen.cell(static_cast<int>(offset / width) + 1,
                                         static_cast<int>(offset % width) + 1);
          if (cell.byte != static_cast<std::uint8_t>(answer[i])) std::abort();
        }
        for (; offset < static_cast<long>(screen.height() - 1) * width; ++offset) {
          if (offset < 0) continue;
          if (screen
                  .cell(static_cast<int>(offset / width) + 1, static_cast<int>(offset % width) + 1)
                  .byte != ' ') {
            std::abort();
          }
        }
      }
      screen.answer_new_line();
      // Older answers stay above and may scroll away; the check looks at the newest only, so
      // the screen below the prompt must be blank again: start each answer on a fresh screen.
      screen.clear();
    }
  } catch (const veskar::Failure& failure) {
    if (failure.code() != veskar::FailureCode::break_end &&
        failure.code() != veskar::FailureCode::input_past_end_of_file) {
      std::abort();
    }
    check_cursor(screen);
  }
  return 0;
}
