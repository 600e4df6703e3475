/*
 * Mends a refused path by trial: the name rules judge the whole candidate, the breach they report
 * is repaired in place, and the result is judged again until they accept it or report something a
 * new name cannot cure.
 */
#include "textfile/name_repair.hpp"

#include <algorithm>

#include "textfile/name_rules.hpp"

namespace veskar::textfile {

std::string dos_name(std::string_view component) {
  while (!component.empty() && component.front() == '.') component.remove_prefix(1);
  const std::size_t first = component.find('.');
  std::string name(component.substr(0, std::min(first, kNamePart)));
  // Only a component made of nothing but dots, such as "...", comes out empty here.
  if (name.empty()) name = "_";
  if (first != std::string_view::npos) {
    // The middle parts are lost: "my.notes.text" becomes "my.tex". A "." at the very end leaves no
    // extension and is dropped too.
    const std::string_view extension = component.substr(component.rfind('.') + 1);
    if (!extension.empty()) name += "." + std::string(extension.substr(0, kExtensionPart));
  }
  return name;
}

std::optional<std::string> name_it_could_take(std::string_view typed, std::string_view directory,
                                              std::string_view drive_folder) {
  std::string candidate(typed);
  // Each round mends one breach; a bound on the rounds keeps a mending that breaks another rule
  // from going round for ever.
  for (std::size_t round = 0; round <= 2 * typed.size() + 2; ++round) {
    const NamedFile name = apply_name_rules(candidate, directory, drive_folder);
    if (name.failure == FailureCode::none) return candidate;
    // The offsets fit this candidate only, since a replaced component may change its length.
    const NameBreach& breach = name.breach;
    switch (breach.rule) {
      case NameRule::refused_byte:
      case NameRule::wildcard:
        candidate[breach.at] = '_';
        break;
      case NameRule::dots:
      case NameRule::second_dot:
      case NameRule::second_dot_after_long_name:
        candidate.replace(breach.component, breach.component_length,
                          dos_name(std::string_view(candidate).substr(breach.component,
                                                                      breach.component_length)));
        break;
      // An empty path, a missing drive, ".." above the root or too long a path ends the search.
      default:
        return std::nullopt;
    }
  }
  return std::nullopt;
}

}  // namespace veskar::textfile
