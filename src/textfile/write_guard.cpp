/*
 * Decides whether a file about to be opened for writing is already spoken for, first by canonical
 * name and then by the host's device and inode. A caller takes the protected files once through
 * protected_files, then passes each target with that list and the growing plan to
 * check_for_writing, which runs both tests. An empty result means no match was found.
 */
#include "textfile/write_guard.hpp"

#include <algorithm>

#include "textfile/file_record.hpp"

namespace veskar::textfile {
namespace {

// An inode number is unique only within its device, so both must agree.
bool same_file(const platform::HostDeviceInfo& a, const platform::HostDeviceInfo& b) {
  return a.device == b.device && a.inode == b.inode;
}

}  // namespace

void WriteGuard::protect_from_writing(std::string_view typed) {
  if (std::find(protected_names_.begin(), protected_names_.end(), typed) ==
      protected_names_.end()) {
    protected_names_.emplace_back(typed);
  }
}

// Each entry's name is a view into protected_names_, so use the result before another name is
// added, which may move the strings.
std::vector<ProtectedFile> WriteGuard::protected_files() {
  std::vector<ProtectedFile> protected_now;
  for (const std::string& typed : protected_names_) {
    if (const std::optional<platform::HostDeviceInfo> found = paths_.identify(typed)) {
      protected_now.push_back({*found, typed});
    }
  }
  return protected_now;
}

std::optional<InUse> WriteGuard::named_in_use(const NamedFile& name,
                                              std::span<const PlannedFile> planned) const {
  // A character device named by its path is a disk file here: only the host's identity check
  // leaves devices out.
  for (const auto& record : records_) {
    if (record && record->device == Device::none && record->canonical == name.canonical) {
      return InUse{SameAs::open_file, record->number, record->host_path};
    }
  }
  for (const PlannedFile& file : planned) {
    if (file.canonical == name.canonical) {
      return InUse{SameAs::planned_file, file.number, file.typed};
    }
  }
  return std::nullopt;
}

std::optional<InUse> WriteGuard::in_use(const platform::HostDeviceInfo& info,
                                        std::span<const ProtectedFile> protected_now,
                                        std::span<const PlannedFile> planned) {
  // A character device skips the open and planned files, but is still checked against what the
  // program holds and the protected names.
  if (!info.character_device) {
    for (const auto& record : records_) {
      if (record && record->disk_file() && record->host_device == info.device &&
          record->host_inode == info.inode) {
        return InUse{SameAs::open_file, record->number, record->host_path};
      }
    }
    for (const PlannedFile& file : planned) {
      // A planned file without info did not exist when planned; only its name can match.
      if (file.info && !file.info->character_device && same_file(*file.info, info)) {
        return InUse{SameAs::planned_file, file.number, file.typed};
      }
    }
  }
  if (host_.held_by_program(info)) return InUse{SameAs::held_by_program, 0, {}};
  for (const ProtectedFile& file : protected_now) {
    if (same_file(file.info, info)) return InUse{SameAs::protected_name, 0, file.typed};
  }
  return std::nullopt;
}

std::optional<InUse> WriteGuard::check_for_writing(const NamedFile& name, int number,
                                                   std::string_view typed,
                                                   std::span<const ProtectedFile> protected_now,
                                                   std::vector<PlannedFile>& planned) {
  if (std::optional<InUse> use = named_in_use(name, planned)) return use;
  const std::optional<platform::HostDeviceInfo> info = paths_.identify(name);
  if (info) {
    if (std::optional<InUse> use = in_use(*info, protected_now, planned)) return use;
  }
  // Planned only after both checks, or the file would match itself. Two new files of the same name
  // are caught here: the first is stored without info, the second meets its canonical name.
  planned.push_back({name.canonical, info, number, typed});
  return std::nullopt;
}

}  // namespace veskar::textfile
