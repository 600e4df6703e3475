// The Win32 API as the Windows host's part calls it, and the conversions between its UTF-16
// texts and paths and the program's own: UTF-8 for what the host names (paths, the working
// directory), code page 437 for what the program shows.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>
#include <string_view>

namespace veskar::platform::windows {

std::wstring wide(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

// A host path ("/C:/BINK/X.CFG", "/\\server\share/X.CFG") as Windows writes it
// ("C:\BINK\X.CFG"); a drive or a share alone gets its root's "\". A path that does not begin
// with "/" is a name of the host's own (a device such as "\\.\COM1") and stays as it is.
std::wstring windows_path(std::string_view host_path);

// A path as Windows gives it (with or without the "\\?\" prefix) as a host path: the drive
// letter a capital, no "\" at the end.
std::string host_path_of(std::wstring_view windows);

// The final path of an open file or directory: links and short names resolved, as the file
// system names it; empty when the host cannot tell.
std::wstring final_path(HANDLE handle);

}  // namespace veskar::platform::windows
