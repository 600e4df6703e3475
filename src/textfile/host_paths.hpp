// Typed paths to host files: what the name rules make of a typed path under the working
// directory, the case-blind lookup of the components that do not exist as typed, and the open
// under the name that exists. The working directory is asked of the host once, and the outcome of
// the name rules for the last typed path is held: the pass opens the map under one name for every
// source line.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/host_files.hpp"
#include "textfile/name_rules.hpp"

namespace veskar::textfile {

// What a typed path names, with the host path of its components as typed.
struct NamedPath {
  NamedFile name;
  std::string host_path;  // name.host_path()
};

// An open under a typed path: the host's answer, and the host path the case-blind lookup found
// when the path as typed names nothing (empty when the path as typed was the one opened last).
struct OpenedPath {
  platform::HostOpen open;
  std::string resolved;

  const std::string& host_path(const NamedPath& named) const {
    return resolved.empty() ? named.host_path : resolved;
  }
};

class HostPaths {
 public:
  explicit HostPaths(platform::HostFiles& host) : host_(host) {}

  // The working directory when the typed path needs it (a relative path on the current drive),
  // else empty; nullopt when the host cannot tell it.
  std::optional<std::string_view> directory_for(std::string_view typed);
  // The name rules' outcome for a typed path under `directory`; the reference stays valid until
  // the next call.
  const NamedPath& named(std::string_view typed, std::string_view directory);
  // Opens the host path as typed and, when that names nothing, as the case-blind lookup finds it.
  OpenedPath open(const NamedPath& named, platform::HostAccess access);
  // The file a typed path names now, found as an open would find it, without opening it; nullopt
  // when it names nothing (a name the rules refuse, another drive, no such file).
  std::optional<platform::HostDeviceInfo> identify(std::string_view typed);
  // The same for the name rules' outcome of a typed path.
  std::optional<platform::HostDeviceInfo> identify(const NamedFile& name);

 private:
  std::string resolve_ignoring_case(const NamedFile& name);

  platform::HostFiles& host_;
  // The program never changes its working directory, so the host is asked for it once, at the
  // first relative path (and again at the next one while the host cannot tell).
  std::optional<std::string> working_directory_;
  struct LastName {
    bool valid = false;
    std::string typed;
    std::string directory;
    NamedPath named;
  } last_;
};

}  // namespace veskar::textfile
