/*
 * Shortens host paths for the user: named() strips the working directory or falls back to whole(),
 * and the printing methods pass their result through escaped().
 */
#include "explain/printed_path.hpp"

#include "explain/phrases.hpp"

namespace veskar::explain {
namespace {

// A host path whole, as a user writes it.
std::string whole(std::string_view host_path) {
  if (host_path.size() < 2 || !host_path.starts_with("/")) return std::string(host_path);
  // For "/C:/a.dat" this is "C:", so the leading "/" goes; with no second "/", the count runs to
  // the end.
  const std::string_view first = host_path.substr(1, host_path.find('/', 1) - 1);
  if (first.find(':') != std::string_view::npos || first.starts_with("\\\\")) {
    return std::string(host_path.substr(1));
  }
  return std::string(host_path);
}

}  // namespace

std::string PathPrinter::named(std::string_view host_path) const {
  if (working_directory_) {
    const std::string& here = *working_directory_;
    // The closing "/" keeps /work from matching /workshop/a; the root already ends in one.
    const std::string prefix = here == "/" ? here : here + "/";
    if (host_path.starts_with(prefix) && host_path.size() > prefix.size()) {
      return std::string(host_path.substr(prefix.size()));
    }
  }
  return whole(host_path);
}

std::string PathPrinter::printed(std::string_view host_path) const {
  return escaped(named(host_path));
}

std::string PathPrinter::printed_directory(std::string_view host_path) {
  const std::size_t slash = host_path.find_last_of('/');
  if (slash == std::string_view::npos || slash == 0) return "/";
  std::string directory = whole(host_path.substr(0, slash));
  // "/C:/a.dat" is cut to "/C:", then "C:", and becomes "C:/".
  if (directory.ends_with(':')) directory += '/';
  return escaped(directory);
}

std::optional<std::string> PathPrinter::printed_working_directory() const {
  if (!working_directory_) return std::nullopt;
  return escaped(whole(*working_directory_));
}

}  // namespace veskar::explain
