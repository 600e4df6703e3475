// The name rules over arbitrary path bytes, working directories and drive folders: never a
// crash, and an accepted name keeps the promises the file layer relies on.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "textfile/device_table.hpp"
#include "textfile/name_rules.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // Bytes up to the first NUL are the working directory, the rest the typed path; a second NUL
  // puts the drive folder between the two.
  const std::size_t split = bytes.find('\0');
  const std::string_view directory =
      split == std::string_view::npos ? "/home/sysop" : bytes.substr(0, split);
  std::string_view typed = split == std::string_view::npos ? bytes : bytes.substr(split + 1);
  std::string_view folder;
  if (const std::size_t second = typed.find('\0'); second != std::string_view::npos) {
    folder = typed.substr(0, second);
    typed.remove_prefix(second + 1);
  }

  (void)veskar::textfile::find_device(typed);
  const bool relative = veskar::textfile::needs_current_directory(typed);
  const veskar::textfile::NamedFile name =
      veskar::textfile::apply_name_rules(typed, directory, folder);
  if (name.failure != veskar::FailureCode::none) return 0;
  // A path from the root of C: never leaves the drive folder, whatever its dots.
  if (!relative && name.on_current_drive) {
    std::string top;
    for (std::size_t start = 0; start < folder.size();) {
      std::size_t end = folder.find('/', start);
      if (end == std::string_view::npos) end = folder.size();
      if (end > start) top += "/" + std::string(folder.substr(start, end - start));
      start = end + 1;
    }
    const std::string inside = name.host_path();
    if (!top.empty() && inside != top && !inside.starts_with(top + "/")) std::abort();
  }
  if (name.canonical.size() < 3 || name.canonical[1] != ':') std::abort();
  for (std::size_t i = 2; i < name.canonical.size(); ++i) {
    const char c = name.canonical[i];
    if (c >= 'a' && c <= 'z' && i > directory.size() + 2) {
      // Typed letters are raised; only the working directory keeps small letters.
      bool from_directory = directory.find(c) != std::string_view::npos;
      if (!from_directory) std::abort();
    }
  }
  if (name.first_typed > name.host_components.size()) std::abort();
  for (std::size_t k = name.first_typed; k < name.host_components.size(); ++k) {
    const std::string& component = name.host_components[k];
    if (component == "." || component == "..") std::abort();
    if (component.find_first_of("\\/") != std::string::npos) std::abort();
  }
  const std::string path = name.host_path();
  if (path.empty() || path.front() != '/') std::abort();
  return 0;
}
