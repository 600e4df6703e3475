// The display of a Windows console that does not take the terminal sequences: drawn through the
// console's own calls.
#pragma once

#include <string_view>

#include "platform/display.hpp"
#include "platform/windows/terminal.hpp"
#include "platform/windows/win32.hpp"

namespace veskar::platform {

// The display through the console's calls, for a console without the terminal sequences: the
// cells of the console's window written with their glyphs, the cursor's size for its shape.
class ApiDisplay final : public Display {
 public:
  ApiDisplay(HANDLE output, TerminalModes& modes);

  int width() const override { return size_.width; }
  int height() const override { return size_.height; }
  void put(int line, int column, std::string_view bytes) override;
  void clear_lines(int first, int last) override;
  void scroll_up(int first, int last) override;
  void move_cursor(int line, int column) override;
  void show_cursor(CursorShape shape) override;
  void hide_cursor() override;
  void bell() override;
  void flush() override {}
  void finish(int line, int column) override;

 private:
  COORD at(int line, int column) const;
  void set_cursor(bool visible, DWORD size);

  HANDLE output_;
  TerminalModes& modes_;
  TerminalSize size_;
  SHORT left_ = 0;  // the window's place in the console's buffer
  SHORT top_ = 0;
  CONSOLE_CURSOR_INFO user_cursor_{};
  bool finished_ = false;
};

}  // namespace veskar::platform
