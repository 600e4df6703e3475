// The console's questions, of two kinds: a number (the notice's language) and a text (the paths
// of the source and of the target), three questions in a run. Each is a prompt, one answer line,
// the check, and "Redo from start" until the answer is good.
#pragma once

#include <string>
#include <string_view>

#include "console/screen.hpp"
#include "lifecycle/source_location.hpp"
#include "platform/keys.hpp"

namespace veskar::console {

// Redirected standard input that runs out in the answer raises "Input past end of file" at
// `where`, the caller's step.
float ask_for_number(Screen& screen, platform::KeySource& keys, std::string_view prompt,
                     SourceLocation where = SourceLocation::current());
std::string ask_for_text(Screen& screen, platform::KeySource& keys, std::string_view prompt,
                         SourceLocation where = SourceLocation::current());

}  // namespace veskar::console
