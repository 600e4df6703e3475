// The emergency restore: the terminal put back on the ways out of the program that skip its end
// sequence (a fatal signal or a fault of the program's own, a stop of job control, a Windows
// console's window closed, an exception that escapes into std::terminate, exit() called before
// the end).
// The exit bytes, the armed flag and the hook are kept here, once for every host; a host gives
// only its undo call, which writes the exit bytes to its terminal and puts the modes it saved
// back. Armed while the terminal is in the program's modes, it undoes at most once for every
// arming: the host's own restore disarms it first, and so does the emergency restore itself.
#pragma once

#include <cstddef>
#include <string_view>

namespace veskar::platform {

// The most exit bytes that are kept; the display's undo sequence takes fewer than a fifth.
inline constexpr std::size_t kExitBytes = 255;

// A host's undo call: the exit bytes written to the terminal, then its saved modes put back. It
// may run in a signal handler, so it calls nothing that a handler may not.
using EmergencyUndo = void (*)(std::string_view exit_bytes) noexcept;

// Bytes written to the terminal before its modes are put back, on any way out that comes before
// the display's own finish: the display's undo sequence, set empty once the display has finished.
// The first kExitBytes are kept.
void set_exit_bytes(std::string_view bytes) noexcept;
// What the host's own restore writes, the same bytes.
std::string_view exit_bytes() noexcept;

// Arms the restore with the host's undo, once the terminal is in the program's modes. The first
// call installs the hooks of std::terminate and exit(), which run the restore too.
void set_emergency_restore(EmergencyUndo undo);
// The host puts its terminal back on its own: true when the restore was armed, and the caller
// then undoes, once; false when there is nothing left to undo.
bool disarm_emergency_restore() noexcept;
bool emergency_restore_armed() noexcept;

// For the hosts' handlers of a fatal signal, a stop, a closed window: the host's undo, when the
// restore is armed, and disarmed.
void emergency_restore() noexcept;

}  // namespace veskar::platform
