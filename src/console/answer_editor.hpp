// The answer editor: one typed answer line of up to 255 bytes, edited with the PC keys (what each
// key does is the table in answer_editor.cpp), drawn from the cell under the cursor on.
#pragma once

#include <string>

#include "console/screen.hpp"
#include "lifecycle/source_location.hpp"
#include "platform/keys.hpp"

namespace veskar::console {

inline constexpr std::size_t kMaxAnswer = 255;

// Returns when Enter ends the answer, with the cursor on the cell of the edit position (the
// caller makes the new line). Ctrl+C or Ctrl+Break moves the cursor behind the answer and
// raises the break end; redirected standard input that runs out raises "Input past end of file"
// at `where`, the step of the program that asked.
std::string read_answer_line(Screen& screen, platform::KeySource& keys,
                             SourceLocation where = SourceLocation::current());

}  // namespace veskar::console
