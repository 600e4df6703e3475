/*
 * Turns a typed path into a host path and opens or identifies the file there. The directory from
 * directory_for feeds named, whose result feeds open; identify runs the same rules in one call.
 * Both try the path as typed first and only then the case-blind lookup, so an exact match wins
 * over a name that differs in case.
 */
#include "textfile/host_paths.hpp"

#include <utility>

namespace veskar::textfile {

using platform::HostError;

std::optional<std::string_view> HostPaths::directory_for(std::string_view typed) {
  if (!needs_current_directory(typed)) return std::string_view{};
  if (!working_directory_) working_directory_ = host_.current_directory();
  if (!working_directory_) return std::nullopt;
  return std::string_view(*working_directory_);
}

const NamedPath& HostPaths::named(std::string_view typed, std::string_view directory) {
  // The directory is part of the key, since the same relative path names another file under
  // another directory.
  if (!last_.valid || last_.typed != typed || last_.directory != directory) {
    last_.valid = false;  // stays so if an allocation below throws
    last_.named.name = apply_name_rules(typed, directory, host_.drive_folder());
    last_.named.host_path = last_.named.name.host_path();
    last_.typed.assign(typed);
    last_.directory.assign(directory);
    last_.valid = true;
  }
  return last_.named;
}

// The typed components looked up in their host directories without regard to case, for a path
// that does not exist as typed. A component with no match, and all behind it, stays as typed: a
// file to create gets the user's name.
std::string HostPaths::resolve_ignoring_case(const NamedFile& name) {
  std::string path = "/";
  for (std::size_t k = 0; k < name.first_typed; ++k) {
    // The root already ends in "/", so the first component gets no second one: "home" and "u" give
    // "/home/u".
    path += (path.size() > 1 ? "/" : "") + name.host_components[k];
  }
  bool matching = true;
  for (std::size_t k = name.first_typed; k < name.host_components.size(); ++k) {
    std::string component = name.host_components[k];
    // The empty last component of "DIR\" is not looked up, but its "/" is still added below.
    if (matching && !component.empty()) {
      if (std::optional<std::string> found = host_.find_entry(path, component)) {
        component = std::move(*found);
      } else {
        matching = false;
      }
    }
    path += (path.size() > 1 ? "/" : "") + component;
  }
  return path;
}

OpenedPath HostPaths::open(const NamedPath& named, platform::HostAccess access) {
  const NamedFile& name = named.name;
  OpenedPath opened{host_.open_existing(named.host_path, access), {}};
  // Other errors, such as a denied access, mean the path was found, so they stand without a
  // lookup.
  if ((opened.open.error == HostError::not_found ||
       opened.open.error == HostError::path_not_found) &&
      name.first_typed < name.host_components.size()) {
    std::string resolved = resolve_ignoring_case(name);
    if (resolved != named.host_path) {
      opened.open = host_.open_existing(resolved, access);
      opened.resolved = std::move(resolved);
    }
  }
  return opened;
}

std::optional<platform::HostDeviceInfo> HostPaths::identify(std::string_view typed) {
  const std::optional<std::string_view> directory = directory_for(typed);
  if (!directory) return std::nullopt;
  // Bypasses the outcome kept by named, so a reference handed out there stays valid.
  const NamedFile name = apply_name_rules(typed, *directory, host_.drive_folder());
  if (name.failure != FailureCode::none) return std::nullopt;
  return identify(name);
}

std::optional<platform::HostDeviceInfo> HostPaths::identify(const NamedFile& name) {
  if (!name.on_current_drive) return std::nullopt;
  platform::HostDeviceInfo found = host_.identify(name.host_path());
  // Unlike open, this retries after any error.
  if (found.error != HostError::none && name.first_typed < name.host_components.size()) {
    found = host_.identify(resolve_ignoring_case(name));
  }
  if (found.error != HostError::none) return std::nullopt;
  return found;
}

}  // namespace veskar::textfile
