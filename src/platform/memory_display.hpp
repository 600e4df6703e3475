// The display when neither standard input nor standard output is a terminal: there is nothing
// to draw on, so the screen lives in the console's model only. It has the usual PC size.
#pragma once

#include "platform/display.hpp"

namespace veskar::platform {

class MemoryDisplay final : public Display {
 public:
  int width() const override { return kPcScreen.width; }
  int height() const override { return kPcScreen.height; }
  void put(int, int, std::string_view) override {}
  void clear_lines(int, int) override {}
  void scroll_up(int, int) override {}
  void move_cursor(int, int) override {}
  void show_cursor(CursorShape) override {}
  void hide_cursor() override {}
  void bell() override {}
  void flush() override {}
  void finish(int, int) override {}
};

}  // namespace veskar::platform
