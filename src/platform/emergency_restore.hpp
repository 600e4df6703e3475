// The ways out of the program that skip its end sequence: an exception that escapes
// (std::terminate) and exit() called before the end. On each the host's console is put back,
// by the one restore the host gives, before the process goes.
#pragma once

namespace veskar::platform {

// Installs the hooks once and makes `restore` the one they call; it must do nothing when the
// console is back already.
void restore_on_way_out(void (*restore)() noexcept);

}  // namespace veskar::platform
