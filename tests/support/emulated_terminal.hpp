// A terminal for tests: takes what a terminal display sends and keeps the picture a terminal of
// its size would show, the cursor, the scroll region and the modes. It follows the sequences of
// the display's header and nothing else: any other sequence, a glyph written past the right edge
// with auto-wrap off (the terminal would draw it over the last cell), or a byte that is no glyph
// and no control the display uses fails the running test.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/terminal_display.hpp"

namespace veskar::testing {

class EmulatedTerminal final : public platform::TerminalOutput {
 public:
  EmulatedTerminal(int width, int height) { resize(width, height); }

  std::size_t write(std::string_view bytes) override {
    for (const char c : bytes) take(static_cast<unsigned char>(c));
    sent_.append(bytes);
    return bytes.size();
  }
  std::optional<platform::TerminalSize> size() const override {
    return platform::TerminalSize{width_, height_};
  }

  // A new size, as a terminal window takes it: the cells that still fit stay, the region is the
  // whole terminal again, the cursor stays inside.
  void resize(int width, int height) {
    std::vector<std::u32string> cells(static_cast<std::size_t>(height),
                                      std::u32string(static_cast<std::size_t>(width), U' '));
    for (int line = 0; line < std::min(height, height_); ++line) {
      const std::u32string& old = cells_[static_cast<std::size_t>(line)];
      std::copy_n(old.begin(), std::min(width, width_),
                  cells[static_cast<std::size_t>(line)].begin());
    }
    cells_ = std::move(cells);
    width_ = width;
    height_ = height;
    top_ = 1;
    bottom_ = height;
    line_ = std::min(line_, height);
    column_ = std::min(column_, width);
  }

  // One line of the picture, every cell.
  std::u32string row(int line) const { return cells_[static_cast<std::size_t>(line - 1)]; }
  int cursor_line() const { return line_; }
  int cursor_column() const { return column_; }
  bool cursor_visible() const { return cursor_visible_; }
  bool auto_wrap() const { return auto_wrap_; }
  // The scroll region, lines counted from 1.
  int region_top() const { return top_; }
  int region_bottom() const { return bottom_; }
  // What was sent since the last take.
  std::string take() { return std::exchange(sent_, {}); }

 private:
  void take(unsigned char byte) {
    if (state_ == State::escape) {
      escape(byte);
    } else if (state_ == State::csi) {
      csi(byte);
    } else if (pending_ > 0) {
      point_ = (point_ << 6) | (byte & 0x3Fu);
      if ((byte & 0xC0) != 0x80) ADD_FAILURE() << "broken UTF-8";
      if (--pending_ == 0) glyph(point_);
    } else if (byte == 0x1B) {
      state_ = State::escape;
    } else if (byte == '\r') {
      column_ = 1;
      past_edge_ = false;
    } else if (byte == '\n') {
      line_feed();
    } else if (byte == '\a') {
      return;
    } else if (byte < 0x20 || byte == 0x7F) {
      ADD_FAILURE() << "control byte " << int{byte} << " reached the terminal";
    } else if (byte < 0x80) {
      glyph(byte);
    } else if ((byte & 0xE0) == 0xC0) {
      point_ = byte & 0x1Fu;
      pending_ = 1;
    } else if ((byte & 0xF0) == 0xE0) {
      point_ = byte & 0x0Fu;
      pending_ = 2;
    } else {
      ADD_FAILURE() << "byte " << int{byte} << " starts no glyph the display sends";
    }
  }

  void glyph(char32_t point) {
    if (past_edge_) ADD_FAILURE() << "a glyph past the right edge on line " << line_;
    cells_[static_cast<std::size_t>(line_ - 1)][static_cast<std::size_t>(column_ - 1)] = point;
    if (column_ < width_) {
      ++column_;
    } else {
      past_edge_ = true;
    }
  }

  void scroll(int top, int bottom, bool up) {
    auto first = cells_.begin() + (top - 1);
    auto last = cells_.begin() + bottom;
    if (up) {
      std::rotate(first, first + 1, last);
      *(last - 1) = std::u32string(static_cast<std::size_t>(width_), U' ');
    } else {
      std::rotate(first, last - 1, last);
      *first = std::u32string(static_cast<std::size_t>(width_), U' ');
    }
  }

  void line_feed() {
    past_edge_ = false;
    if (line_ == bottom_) {
      scroll(top_, bottom_, true);
    } else if (line_ < height_) {
      ++line_;
    }
  }

  void escape(unsigned char byte) {
    state_ = State::text;
    if (byte == '[') {
      state_ = State::csi;
      sequence_.clear();
    } else if (byte == 'M') {
      past_edge_ = false;
      if (line_ == top_) {
        scroll(top_, bottom_, false);
      } else if (line_ > 1) {
        --line_;
      }
    } else {
      ADD_FAILURE() << "ESC " << static_cast<char>(byte) << " is no sequence of the display";
    }
  }

  void csi(unsigned char byte) {
    if (byte < 0x40 || byte > 0x7E) {
      sequence_ += static_cast<char>(byte);
      return;
    }
    state_ = State::text;
    const std::string s = sequence_ + static_cast<char>(byte);
    past_edge_ = false;
    if (s == "?2004l" || s == "?1036h" || s == "?1036l" || s == "0m" || s == "0 q" || s == "2 q" ||
        s == "4 q" || s == "?0c" || s == "?2c" || s == "?4c") {
      return;
    }
    if (s == "?7l" || s == "?7h") {
      auto_wrap_ = byte == 'h';
    } else if (s == "?25l" || s == "?25h") {
      cursor_visible_ = byte == 'h';
    } else if (byte == 'H') {
      const auto [line, column] = numbers(1, 1);
      line_ = std::clamp(line, 1, height_);
      column_ = std::clamp(column, 1, width_);
    } else if (byte == 'r') {
      const auto [top, bottom] = numbers(1, height_);
      // A terminal ignores a region of less than two lines.
      if (top < std::min(bottom, height_)) {
        top_ = top;
        bottom_ = std::min(bottom, height_);
      }
      line_ = 1;
      column_ = 1;
    } else if (s == "J" || s == "1J" || s == "2J") {
      const int from = s == "J" ? line_ : 1;
      const int to = s == "1J" ? line_ : height_;
      for (int line = from; line <= to; ++line) {
        const int first = line == line_ && s == "J" ? column_ : 1;
        const int last = line == line_ && s == "1J" ? column_ : width_;
        erase(line, first, last);
      }
    } else if (s == "K") {
      erase(line_, column_, width_);
    } else if (s == "2K") {
      erase(line_, 1, width_);
    } else {
      ADD_FAILURE() << "CSI " << s << " is no sequence of the display";
    }
  }

  std::pair<int, int> numbers(int first, int second) const {
    const std::size_t semicolon = sequence_.find(';');
    const std::string a = sequence_.substr(0, semicolon);
    const std::string b = semicolon == std::string::npos ? "" : sequence_.substr(semicolon + 1);
    return {a.empty() ? first : std::stoi(a), b.empty() ? second : std::stoi(b)};
  }

  void erase(int line, int first, int last) {
    for (int column = first; column <= last; ++column) {
      cells_[static_cast<std::size_t>(line - 1)][static_cast<std::size_t>(column - 1)] = U' ';
    }
  }

  enum class State { text, escape, csi };

  int width_ = 0;
  int height_ = 0;
  std::vector<std::u32string> cells_;
  int line_ = 1;
  int column_ = 1;
  bool past_edge_ = false;
  int top_ = 1;
  int bottom_ = 1;
  bool auto_wrap_ = true;
  bool cursor_visible_ = true;
  State state_ = State::text;
  std::string sequence_;
  char32_t point_ = 0;
  int pending_ = 0;
  std::string sent_;
};

}  // namespace veskar::testing
