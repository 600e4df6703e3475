/*
 * Converts text between UTF-8 and UTF-16, and paths between the host's form and that of Windows.
 * Both text conversions ask the API for the length first and then fill a string of that size; the
 * path functions rewrite prefixes and separators around them. What final_path returns can carry a
 * "\\?\" prefix, which host_path_of strips.
 */
#include "platform/windows/win32.hpp"

#include <vector>

namespace veskar::platform::windows {

std::wstring wide(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int size = static_cast<int>(utf8.size());
  // The size is passed, so no terminating null is counted; a failed conversion gives length 0 and
  // so an empty string.
  const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring out(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, out.data(), length);
  return out;
}

std::string narrow(std::wstring_view utf16) {
  if (utf16.empty()) return {};
  const int size = static_cast<int>(utf16.size());
  const int length =
      ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, out.data(), length, nullptr, nullptr);
  return out;
}

std::wstring windows_path(std::string_view host_path) {
  if (host_path.empty() || host_path.front() != '/') return wide(host_path);
  std::wstring path = wide(host_path.substr(1));
  for (wchar_t& c : path) {
    if (c == L'/') c = L'\\';
  }
  // "C:" alone names the working directory of drive C:, and "\\server\share" is no directory to
  // open: their roots end with "\".
  const bool drive = path.size() == 2 && path[1] == L':';
  // For "\\server\share" the search behind the server's "\" finds no further one, so the root is
  // added. For "\\server" the inner find gives npos, npos + 1 wraps to 0, the leading "\" is found
  // and nothing is added.
  const bool share = path.size() > 2 && path.compare(0, 2, L"\\\\") == 0 &&
                     path.find(L'\\', path.find(L'\\', 2) + 1) == std::wstring::npos;
  if (drive || share || path.empty()) path += L'\\';
  return path;
}

std::string host_path_of(std::wstring_view windows) {
  std::wstring path(windows);
  // The longer prefix is tested first because it also begins with the shorter one:
  // "\\?\UNC\server\share\X" becomes "\\server\share\X".
  if (path.compare(0, 8, L"\\\\?\\UNC\\") == 0) {
    path = L"\\\\" + path.substr(8);
  } else if (path.compare(0, 4, L"\\\\?\\") == 0) {
    path = path.substr(4);
  }
  while (path.size() > 1 && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
  if (path.empty()) return "/";
  std::string host = "/";
  if (path.size() >= 2 && path[1] == L':') {
    // The drive is one component: "C:" before the first "\".
    if (path[0] >= L'a' && path[0] <= L'z') path[0] = static_cast<wchar_t>(path[0] - L'a' + L'A');
    for (wchar_t& c : path) {
      if (c == L'\\') c = L'/';
    }
    return host + narrow(path);
  }
  if (path.compare(0, 2, L"\\\\") == 0) {
    // The share is one component, "\\server\share", kept with its own "\".
    const std::size_t server_end = path.find(L'\\', 2);
    const std::size_t share_end =
        server_end == std::wstring::npos ? server_end : path.find(L'\\', server_end + 1);
    std::wstring rest = share_end == std::wstring::npos ? L"" : path.substr(share_end);
    for (wchar_t& c : rest) {
      if (c == L'\\') c = L'/';
    }
    return host + narrow(path.substr(0, share_end)) + narrow(rest);
  }
  for (wchar_t& c : path) {
    if (c == L'\\') c = L'/';
  }
  return narrow(path.front() == L'/' ? path : L"/" + path);
}

std::wstring final_path(HANDLE handle) {
  std::vector<wchar_t> buffer(MAX_PATH + 1);
  for (;;) {
    const DWORD length =
        ::GetFinalPathNameByHandleW(handle, buffer.data(), static_cast<DWORD>(buffer.size()),
                                    FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) return {};
    // On success the length leaves out the terminating null; when the buffer is too small it is
    // the size needed with it. Hence the strict comparison.
    if (length < buffer.size()) return std::wstring(buffer.data(), length);
    buffer.resize(length + 1);
  }
}

}  // namespace veskar::platform::windows
