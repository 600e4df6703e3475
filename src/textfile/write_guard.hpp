// The same-file guard of an open for writing. A file opened for writing must be none of the files
// open under a number, none that the program holds for itself (its standard streams' files, its
// own pipe), none protected from writing (the keyword map, read between the opens) and none of
// those planned to be opened with it: judged by its name before the host is asked, and, for a file
// that exists, by what the host says it is, however the path was spelled. The guard only finds
// the file in use; the file table raises the refusal at the step of the open.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host_files.hpp"
#include "textfile/file_failure.hpp"
#include "textfile/host_paths.hpp"
#include "textfile/name_rules.hpp"

namespace veskar::textfile {

struct Record;

// The file in use that an open for writing must not be.
struct InUse {
  SameAs kind;
  int number = 0;
  std::string_view name;  // its host path, or its name as typed
};

// A file to be opened for writing together with others, once each has passed the guard.
struct PlannedFile {
  std::string canonical;
  std::optional<platform::HostDeviceInfo> info;
  int number;
  std::string_view typed;
};

// A file that no open for writing may be, with the name it is protected under.
struct ProtectedFile {
  platform::HostDeviceInfo info;
  std::string_view typed;
};

class WriteGuard {
 public:
  // The table's records, by number; an empty slot is a number that is not open.
  using Records = std::span<const std::unique_ptr<Record>>;

  WriteGuard(platform::HostFiles& host, HostPaths& paths, Records records)
      : host_(host), paths_(paths), records_(records) {}

  // Names a file that no open for writing may be; see FileTable::protect_from_writing.
  void protect_from_writing(std::string_view typed);
  // What the protected names name now; looked at before the target is opened, so that a target
  // created by the open is never taken for one of them. A name that names nothing protects nothing.
  std::vector<ProtectedFile> protected_files();

  // What an open for writing refuses by the name alone: the canonical path of a file open under
  // a number or planned before it.
  std::optional<InUse> named_in_use(const NamedFile& name,
                                    std::span<const PlannedFile> planned) const;
  // What it refuses by the host's identity of the file: one open under a number (a device named
  // by its path may be opened twice), one the program holds for itself, one protected from writing,
  // or one planned before it.
  std::optional<InUse> in_use(const platform::HostDeviceInfo& info,
                              std::span<const ProtectedFile> protected_now,
                              std::span<const PlannedFile> planned);
  // One of the files opened together, whose open's own checks it has passed: refused by its name
  // or by the file its name names now, else planned, for those that follow to be checked against.
  std::optional<InUse> check_for_writing(const NamedFile& name, int number, std::string_view typed,
                                         std::span<const ProtectedFile> protected_now,
                                         std::vector<PlannedFile>& planned);

 private:
  platform::HostFiles& host_;
  HostPaths& paths_;
  Records records_;
  // Files that no open for writing may name, as typed.
  std::vector<std::string> protected_names_;
};

}  // namespace veskar::textfile
