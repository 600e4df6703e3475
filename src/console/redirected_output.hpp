// Shown text on redirected standard output. The bytes go out unchanged but for the line ends (CR
// and LF each become CR LF); the column they reach is followed as the cursor column of a screen
// of the same width would move, because show a line starts a new line first when the text would
// not fit behind that column.
#pragma once

#include <string_view>

#include "platform/byte_sink.hpp"

namespace veskar::console {

class RedirectedOutput {
 public:
  RedirectedOutput(platform::ByteSink& out, int width) : out_(out), width_(width) {}

  void write(std::string_view bytes);
  void new_line();
  void bell();
  // The failure report and the closing wait: the bytes as they are, the column left alone.
  void write_direct(std::string_view bytes) { out_.write(bytes); }
  void flush() { out_.flush(); }

  // Where the next glyph would stand: W + 1 in pending wrap.
  int column() const { return column_; }

 private:
  void advance(std::size_t glyphs);

  platform::ByteSink& out_;
  int width_;
  int column_ = 1;
};

}  // namespace veskar::console
