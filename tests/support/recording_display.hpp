// A display for tests: records every call in order and keeps the grid of bytes that a terminal
// would show, the cursor and its state. A call outside the contract of platform::Display (a
// line or column off the screen, a run past the right edge) fails the running test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/display.hpp"
#include "support/byte_sinks.hpp"

namespace veskar::testing {

// Applies drawing calls to an in-memory screen and appends each as a Call to a list, so a test can
// compare the final picture or the exact sequence. Methods that take a position or a line range
// check it first, then change the grid or the cursor, then record the call. The checks use EXPECT,
// which marks the test as failed but lets the method go on, so a bad call still shows up in the
// list. The grid is one string, line after line, and the reading methods cut it up again by the
// same one-based arithmetic.
class RecordingDisplay final : public platform::Display {
 public:
  enum class Kind {
    put,
    clear_lines,
    scroll_up,
    move_cursor,
    show_cursor,
    hide_cursor,
    bell,
    flush,
    finish
  };

  struct Call {
    // The defaults let a call be written as a short braced list: {Kind::flush} leaves both numbers
    // 0, the text empty and the shape underline.
    Call(Kind k, int first = 0, int second = 0, std::string text = {},
         platform::CursorShape cursor = platform::CursorShape::underline)
        : kind(k), a(first), b(second), bytes(std::move(text)), shape(cursor) {}
    Kind kind;
    int a = 0;          // put, move_cursor, finish: line; clear_lines, scroll_up: first
    int b = 0;          // put, move_cursor, finish: column; clear_lines, scroll_up: last
    std::string bytes;  // put only
    platform::CursorShape shape = platform::CursorShape::underline;  // show_cursor only
    // Compares all five fields, so an expected put must carry the same bytes, and an expected call
    // that names no shape matches through the default.
    friend bool operator==(const Call&, const Call&) = default;
  };

  // The grid starts blank: 80 by 25 gives 2000 spaces.
  explicit RecordingDisplay(int width = 80, int height = 25)
      : width_(width), height_(height), grid_(static_cast<std::size_t>(width * height), ' ') {}

  int width() const override { return width_; }
  int height() const override { return height_; }

  // Leaves the cursor where it was; only move_cursor and finish place it.
  void put(int line, int column, std::string_view bytes) override {
    check_position(line, column);
    EXPECT_LE(column - 1 + static_cast<int>(bytes.size()), width_)
        << "put past the right edge at " << line << "," << column;
    // Bytes past the right edge are left out so that they do not spill into the next line: at
    // width 80, "abc" put at column 79 stores a and b. The recorded call still holds the whole
    // text.
    for (std::size_t i = 0; i < bytes.size() && column + static_cast<int>(i) <= width_; ++i) {
      at(line, column + static_cast<int>(i)) = bytes[i];
    }
    calls_.push_back({Kind::put, line, column, std::string(bytes)});
  }
  void clear_lines(int first, int last) override {
    check_range(first, last);
    for (int line = first; line <= last; ++line) blank(line);
    calls_.push_back({Kind::clear_lines, first, last});
  }
  void scroll_up(int first, int last) override {
    check_range(first, last);
    for (int line = first; line < last; ++line) row_assign(line, row(line + 1));
    blank(last);
    calls_.push_back({Kind::scroll_up, first, last});
  }
  void move_cursor(int line, int column) override {
    check_position(line, column);
    cursor_line_ = line;
    cursor_column_ = column;
    calls_.push_back({Kind::move_cursor, line, column});
  }
  void show_cursor(platform::CursorShape shape) override {
    cursor_visible_ = true;
    shape_ = shape;
    calls_.push_back({Kind::show_cursor, 0, 0, {}, shape});
  }
  void hide_cursor() override {
    cursor_visible_ = false;
    calls_.push_back({Kind::hide_cursor});
  }
  void bell() override {
    ++bells_;
    calls_.push_back({Kind::bell});
  }
  void flush() override {
    ++flushes_;
    calls_.push_back({Kind::flush});
  }
  // Shows the cursor at the given place even if it was hidden before.
  void finish(int line, int column) override {
    check_position(line, column);
    cursor_line_ = line;
    cursor_column_ = column;
    cursor_visible_ = true;
    finished_ = true;
    calls_.push_back({Kind::finish, line, column});
  }

  // --- what a test looks at ---
  const std::vector<Call>& calls() const { return calls_; }
  // Empties the list only: the grid, the cursor and the bell and flush counts carry on from
  // before.
  void forget_calls() { calls_.clear(); }
  std::vector<Call> calls_of(Kind kind) const {
    std::vector<Call> found;
    for (const auto& call : calls_) {
      if (call.kind == kind) found.push_back(call);
    }
    return found;
  }
  // The W bytes of one screen line.
  std::string row(int line) const {
    return grid_.substr(static_cast<std::size_t>((line - 1) * width_),
                        static_cast<std::size_t>(width_));
  }
  // One line without its trailing blanks.
  std::string text(int line) const {
    std::string r = row(line);
    // On a blank line the search gives npos, and npos + 1 wraps to 0, so the whole line is erased
    // and the result is empty.
    r.erase(r.find_last_not_of(' ') + 1);
    return r;
  }
  char byte(int line, int column) const {
    return grid_[static_cast<std::size_t>((line - 1) * width_ + column - 1)];
  }
  int cursor_line() const { return cursor_line_; }
  int cursor_column() const { return cursor_column_; }
  bool cursor_visible() const { return cursor_visible_; }
  platform::CursorShape cursor_shape() const { return shape_; }
  int bells() const { return bells_; }
  int flushes() const { return flushes_; }
  bool finished() const { return finished_; }

 private:
  void check_position(int line, int column) const {
    EXPECT_TRUE(line >= 1 && line <= height_ && column >= 1 && column <= width_)
        << "position " << line << "," << column << " off the screen";
  }
  void check_range(int first, int last) const {
    // An empty range, with first above last, counts as a failure too.
    EXPECT_TRUE(first >= 1 && first <= last && last <= height_)
        << "line range " << first << ".." << last;
  }
  char& at(int line, int column) {
    return grid_[static_cast<std::size_t>((line - 1) * width_ + column - 1)];
  }
  void blank(int line) { row_assign(line, std::string(static_cast<std::size_t>(width_), ' ')); }
  void row_assign(int line, const std::string& bytes) {
    // After a failed range check the loops may still reach lines off the screen; those are skipped
    // here. The bytes passed in must be one full line long, or the replace would shift the lines
    // behind it.
    if (line < 1 || line > height_) return;
    grid_.replace(static_cast<std::size_t>((line - 1) * width_), static_cast<std::size_t>(width_),
                  bytes);
  }

  int width_;
  int height_;
  std::string grid_;
  std::vector<Call> calls_;
  int cursor_line_ = 1;
  int cursor_column_ = 1;
  bool cursor_visible_ = false;
  platform::CursorShape shape_ = platform::CursorShape::underline;
  int bells_ = 0;
  int flushes_ = 0;
  bool finished_ = false;
};

}  // namespace veskar::testing
