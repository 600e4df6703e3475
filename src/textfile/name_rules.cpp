#include "textfile/name_rules.hpp"

#include <algorithm>

#include "platform/cp437.hpp"

namespace veskar::textfile {
namespace {

constexpr std::string_view kRefused = "\"+,:;<=>[]|";

bool is_separator(char c) noexcept {
  return c == '\\' || c == '/';
}

bool is_refused(unsigned char c) noexcept {
  return c < 0x20 || c >= 0x7F || kRefused.find(static_cast<char>(c)) != std::string_view::npos;
}

struct Component {
  char separator;         // the one in front of it in the canonical path
  std::string canonical;  // raised to capitals, with an inserted "." after eight name bytes
  std::string host;       // as typed, or as the host named it
  bool typed;
};

// The components of a host path, each as the host names it.
std::vector<std::string> host_parts(std::string_view path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start < path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) parts.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// The canonical form of one typed component, or the rule it breaks, with offsets in it.
NameBreach canonical_component(std::string_view typed, std::string& out) {
  if (typed.size() >= 2 && typed[0] == '.' && typed[1] == '.') {
    return {NameRule::dots, 2};  // a third dot in a row, or a name byte after ".."
  }
  bool dotted = false;
  std::size_t inserted_at = 0;
  std::size_t name_bytes = 0;
  for (std::size_t i = 0; i < typed.size(); ++i) {
    const char c = typed[i];
    if (c == '.') {
      if (dotted) {
        return inserted_at != 0
                   ? NameBreach{NameRule::second_dot_after_long_name, i, 0, 0, inserted_at}
                   : NameBreach{NameRule::second_dot, i};
      }
      dotted = true;
      out += '.';
      continue;
    }
    if (!dotted && name_bytes == kNamePart) {
      dotted = true;
      inserted_at = i;
      out += '.';
    }
    if (!dotted) ++name_bytes;
    out += platform::ascii_upper(c);
  }
  return {};
}

NamedFile refused(FailureCode code, NameBreach breach) {
  NamedFile result;
  result.failure = code;
  result.breach = breach;
  return result;
}

// The breach at `at` in the typed path, in the component around it.
NameBreach breach_at(NameRule rule, std::string_view typed, std::size_t at) {
  std::size_t start = at;
  while (start > 0 && !is_separator(typed[start - 1]) && !(start == 2 && typed[1] == ':')) --start;
  std::size_t end = at;
  while (end < typed.size() && !is_separator(typed[end])) ++end;
  return {rule, at, start, end - start};
}

}  // namespace

std::string NamedFile::host_path() const {
  if (host_components.empty()) return "/";
  std::string path;
  for (const std::string& component : host_components) {
    path += '/';
    path += component;
  }
  return path;
}

bool needs_current_directory(std::string_view typed) noexcept {
  if (typed.size() >= 2 && typed[1] == ':') {
    if (platform::ascii_upper(typed[0]) != kCurrentDrive) return false;
    typed.remove_prefix(2);
  }
  return typed.empty() || !is_separator(typed.front());
}

NamedFile apply_name_rules(std::string_view typed, std::string_view host_directory,
                           std::string_view drive_folder) {
  if (typed.empty()) return refused(FailureCode::bad_file_name_or_number, {NameRule::empty});
  char drive = kCurrentDrive;
  std::string_view rest = typed;
  if (typed.size() >= 2 && typed[1] == ':') {
    drive = platform::ascii_upper(typed[0]);
    rest.remove_prefix(2);
  }
  const bool absolute = !rest.empty() && is_separator(rest.front());
  const bool current = drive == kCurrentDrive;
  if (!absolute && !current) {
    return refused(FailureCode::device_unavailable, {NameRule::no_such_drive, 0, 0, 2});
  }
  // Offsets in the typed path of the bytes of rest.
  const auto offset = [&](std::string_view part) {
    return static_cast<std::size_t>(part.data() - typed.data());
  };
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (!is_separator(rest[i]) && is_refused(static_cast<unsigned char>(rest[i]))) {
      return refused(FailureCode::bad_file_name,
                     breach_at(NameRule::refused_byte, typed, offset(rest) + i));
    }
  }

  // The components from the host's root. The first `top` of them are the drive folder's: the
  // canonical path leaves them out and ".." does not climb above them.
  std::vector<Component> components;
  std::size_t top = 0;
  const std::vector<std::string> folder = host_parts(drive_folder);
  std::vector<std::string> directory;
  if (!absolute) directory = host_parts(host_directory);
  const bool in_folder = absolute || (directory.size() >= folder.size() &&
                                      std::equal(folder.begin(), folder.end(), directory.begin()));
  if (in_folder) {
    for (const std::string& part : folder) components.push_back({'\\', part, part, false});
    top = components.size();
  }
  for (std::size_t k = in_folder ? folder.size() : 0; k < directory.size(); ++k) {
    components.push_back({'\\', directory[k], directory[k], false});
  }

  // Split the typed rest into components, each with the separator typed in front of it. A
  // relative path's first component stands behind the working directory's "\". Empty
  // components between two separators name nothing and are dropped; an empty last one stays,
  // so "DIR\" names the directory itself and the open refuses it.
  struct Typed {
    char separator;
    std::string_view text;
  };
  std::vector<Typed> parts;
  {
    std::size_t i = absolute ? 1 : 0;
    char separator = absolute ? rest.front() : '\\';
    std::size_t start = i;
    for (;; ++i) {
      if (i == rest.size() || is_separator(rest[i])) {
        parts.push_back({separator, rest.substr(start, i - start)});
        if (i == rest.size()) break;
        separator = rest[i];
        start = i + 1;
      }
    }
    if (absolute && parts.size() == 1 && parts[0].text.empty()) parts.clear();
    std::vector<Typed> remaining;
    for (std::size_t k = 0; k < parts.size(); ++k) {
      if (!parts[k].text.empty() || k + 1 == parts.size()) remaining.push_back(parts[k]);
    }
    parts = std::move(remaining);
    if (!absolute && parts.size() == 1 && parts[0].text.empty()) parts.clear();
  }
  if (!parts.empty()) {
    const std::string_view last = parts.back().text;
    if (const std::size_t wildcard = last.find_first_of("*?"); wildcard != std::string_view::npos) {
      return refused(FailureCode::bad_file_name,
                     breach_at(NameRule::wildcard, typed, offset(last) + wildcard));
    }
  }

  for (const Typed& part : parts) {
    if (part.text == ".") continue;
    if (part.text == "..") {
      if (components.size() == top) {
        return refused(FailureCode::bad_file_name,
                       breach_at(NameRule::above_root, typed, offset(part.text)));
      }
      components.pop_back();
      continue;
    }
    Component component{part.separator, {}, std::string(part.text), true};
    if (NameBreach breach = canonical_component(part.text, component.canonical);
        breach.rule != NameRule::none) {
      breach.component = offset(part.text);
      breach.component_length = part.text.size();
      breach.at += breach.component;
      if (breach.inserted_at != 0) breach.inserted_at += breach.component;
      return refused(FailureCode::bad_file_name, breach);
    }
    components.push_back(std::move(component));
  }

  NamedFile result;
  result.on_current_drive = current;
  result.canonical = {drive, ':'};
  std::size_t typed_length = result.canonical.size();
  if (components.size() == top) {
    result.canonical += '\\';
    ++typed_length;
  }
  for (std::size_t k = 0; k < components.size(); ++k) {
    const Component& component = components[k];
    if (k >= top) {
      result.canonical += component.separator;
      result.canonical += component.canonical;
    }
    if (component.typed) {
      typed_length += 1 + component.canonical.size();
    } else {
      result.first_typed = k + 1;
    }
    result.host_components.push_back(component.host);
  }
  if (typed_length > kCanonicalLimit) {
    NameBreach breach{NameRule::too_long, typed.size(), 0, typed.size()};
    breach.counted = typed_length;
    return refused(FailureCode::bad_file_name, breach);
  }
  return result;
}

}  // namespace veskar::textfile
