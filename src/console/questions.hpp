// The two questions of the console: a prompt, one answer line, the check, and "Redo from start"
// until the answer is good.
#pragma once

#include <string>
#include <string_view>

#include "console/screen.hpp"
#include "platform/keys.hpp"

namespace veskar::console {

float ask_for_number(Screen& screen, platform::KeySource& keys, std::string_view prompt);
std::string ask_for_text(Screen& screen, platform::KeySource& keys, std::string_view prompt);

}  // namespace veskar::console
