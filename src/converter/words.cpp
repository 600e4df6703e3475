/*
 * Builds the texts that explain a refused file name or a failed map entry. Each function returns a
 * new string and keeps no state between calls. Quoted pieces pass through quoted, which cuts them
 * and has escaped spell out the unprintable bytes. For a refused name, name_it_could_take searches
 * for one that the rules accept, and name_breach_text ends its explanation with it; for a failed
 * entry, entry_name makes the phrase that entry_failure_text begins with.
 */
#include "converter/words.hpp"

#include <algorithm>
#include <optional>

#include "converter/match.hpp"

namespace veskar::converter::words {
namespace {

using textfile::NameBreach;
using textfile::NameRule;

// A DOS name part, and the extension DOS cut long names to.
constexpr std::size_t kNamePart = 8;
constexpr std::size_t kExtension = 3;

// A name that DOS takes for a component that breaks a dot rule: the bytes before its first "."
// cut to 8 and those behind its last "." cut to 3, as DOS cut long names; dots in front dropped.
std::string dos_name(std::string_view component) {
  while (!component.empty() && component.front() == '.') component.remove_prefix(1);
  const std::size_t first = component.find('.');
  // Without a dot, first is npos and the cut to 8 alone applies. "longfilename.tar.gz" gives
  // "longfile" here and "longfile.gz" in the end.
  std::string name(component.substr(0, std::min(first, kNamePart)));
  // With the leading dots gone, the name is empty only when the component held nothing but dots.
  if (name.empty()) name = "_";
  if (first != std::string_view::npos) {
    const std::string_view extension = component.substr(component.rfind('.') + 1);
    // A trailing dot leaves no extension and is dropped with it: "abc." becomes "abc".
    if (!extension.empty()) name += "." + std::string(extension.substr(0, kExtension));
  }
  return name;
}

}  // namespace

std::string number(std::size_t n) {
  return std::to_string(n);
}

std::string counted(std::size_t n, std::string_view one, std::string_view many) {
  return number(n) + " " + std::string(n == 1 ? one : many);
}

std::string hex_digits(unsigned char byte) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  return {kHex[byte >> 4], kHex[byte & 0xF]};
}

bool printable(unsigned char byte) {
  return byte >= 0x20 && byte < 0x7F;
}

std::string escaped(std::string_view bytes) {
  std::string text;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    text += printable(byte) ? std::string(1, c) : "\\x" + hex_digits(byte);
  }
  return text;
}

std::string printed(std::string_view bytes) {
  std::string text;
  for (const char c : bytes) {
    // The cast matters to the comparison below: where char is signed, byte 0xE9 is -23 and would
    // count as a control byte.
    const auto byte = static_cast<unsigned char>(c);
    text += byte < 0x20 || byte == 0x7F ? "\\x" + hex_digits(byte) : std::string(1, c);
  }
  return text;
}

std::string quoted(std::string_view bytes, std::size_t limit) {
  // The limit counts bytes before escaping, so 40 unprintable bytes still come out as 160
  // characters.
  std::string text = "\"" + escaped(bytes.substr(0, limit));
  if (bytes.size() > limit) text += "...";
  return text + "\"";
}

std::string failure_name(FailureCode code) {
  return quoted(message_text(code));
}

std::string for_shell(std::string_view name) {
  // Only names made up of these bytes go out bare; an empty name needs the quotes, or the shell
  // would see no argument.
  const bool plain = std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("._/-").find(c) != std::string_view::npos;
  });
  if (plain && !name.empty()) return std::string(name);
  std::string text = "'";
  // Nothing can be escaped inside single quotes, so a quote closes them, adds an escaped quote and
  // opens them again: it's becomes 'it'\''s'.
  for (char c : name) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return text + "'";
}

std::optional<std::string> name_it_could_take(std::string_view typed, std::string_view directory,
                                              std::string_view drive_folder) {
  std::string candidate(typed);
  // Each round mends the one breach reported and has the rules judge the whole candidate again,
  // since a mend can change its length and shift later offsets. The bound ends the search even if
  // mends keep leading to new breaches; a typed path of 5 bytes gets at most 13 rounds.
  for (std::size_t round = 0; round <= 2 * typed.size() + 2; ++round) {
    const textfile::NamedFile name = textfile::apply_name_rules(candidate, directory, drive_folder);
    if (name.failure == FailureCode::none) return candidate;
    const NameBreach& breach = name.breach;
    switch (breach.rule) {
      case NameRule::refused_byte:
      case NameRule::wildcard:
        candidate[breach.at] = '_';
        break;
      case NameRule::dots:
      case NameRule::second_dot:
      case NameRule::second_dot_after_long_name:
        // dos_name returns a string of its own, so its view into candidate is no longer needed
        // when replace changes the bytes.
        candidate.replace(breach.component, breach.component_length,
                          dos_name(std::string_view(candidate).substr(breach.component,
                                                                      breach.component_length)));
        break;
      default:
        // The other breaches do not come from the spelling of one component, so no substitute is
        // offered.
        return std::nullopt;
    }
  }
  return std::nullopt;
}

std::string name_breach_text(std::string_view typed, const NameBreach& breach,
                             std::string_view drive_folder,
                             const std::optional<std::string>& other) {
  // Offsets in the breach count from 0 and index typed, which must therefore be the very path that
  // the rules judged; the message counts bytes from 1.
  const std::string byte_number = "byte " + number(breach.at + 1);
  const auto byte_shown = [&](std::size_t at) {
    const auto byte = static_cast<unsigned char>(typed[at]);
    std::string text = "0x" + hex_digits(byte);
    // A plus sign shows as 0x2B, "+", while a control byte shows as its number alone.
    if (printable(byte)) text += ", " + quoted(typed.substr(at, 1));
    return text;
  };
  std::string why;
  // The cases that return carry their own advice; those that break leave only the reason in why,
  // for the shared ending below to add the substitute name.
  switch (breach.rule) {
    case NameRule::none:
      break;
    case NameRule::empty:
      return "the name is empty; name the file";
    case NameRule::no_such_drive:
      return "drive " + std::string(typed.substr(0, 2)) +
             " does not exist, the only drive is C:; name the file on C:";
    case NameRule::refused_byte:
      why = byte_number + " (" + byte_shown(breach.at) +
            ") is one that DOS refuses in a name: control bytes, bytes from 0x7F up, the double "
            "quote and +,:;<=>[]|";
      break;
    case NameRule::wildcard:
      why = byte_number + " (" + byte_shown(breach.at) + ") is a wildcard, which names no one file";
      break;
    case NameRule::above_root:
      return "the \"..\" at " + byte_number + " climbs above the top of drive C:" +
             (drive_folder.empty() ? std::string() : " (" + quoted(drive_folder) + ")") +
             "; name the file from the root of C: or from the current directory";
    case NameRule::dots:
      why = byte_number + " makes a third \".\" in a row, or a name byte straight after \"..\"";
      break;
    case NameRule::second_dot:
      why = "a name holds one \".\", and " + byte_number + " is a second one";
      break;
    case NameRule::second_dot_after_long_name:
      // For "longfilename.txt" with component 0, inserted_at 8 and at 12, this quotes
      // "longfilename", names byte 9, "n", as the place of the inserted dot and byte 13 as the
      // second one.
      why = quoted(typed.substr(breach.component, breach.at - breach.component)) +
            " is a name part of more than 8 bytes, so DOS puts a \".\" in before its ninth byte (" +
            "byte " + number(breach.inserted_at + 1) + ", " +
            quoted(typed.substr(breach.inserted_at, 1)) + "), and the \".\" at " + byte_number +
            " is then a second one";
      break;
    case NameRule::too_long:
      return "it is " + number(breach.counted) +
             " bytes long as DOS counts it (the drive and the names typed, with the dots put in), "
             "and 129 is the most; name it from a directory nearer to it, and start veskar there";
  }
  if (!other) return why;
  return why + "; copy or rename the file to a name DOS takes, such as " + quoted(*other) +
         " (the bytes before the first \".\" cut to 8 and those behind the last cut to 3, as DOS "
         "cut long names; a refused byte made \"_\")";
}

std::string host_path_shown(std::string_view host_path) {
  if (host_path.size() < 2 || !host_path.starts_with("/")) return std::string(host_path);
  // In "/C:/maps/a.dat" the second slash is at 3, so the count is 2 and first is "C:". Without a
  // second slash the count is npos - 1, which substr cuts to the end of the path.
  const std::string_view first = host_path.substr(1, host_path.find('/', 1) - 1);
  // Only the first component decides, so a colon further down, as in "/home/a:b", leaves the slash
  // in place.
  if (first.find(':') != std::string_view::npos || first.starts_with("\\\\")) {
    return std::string(host_path.substr(1));
  }
  return std::string(host_path);
}

std::string entry_name(EntryKind kind, std::string_view keyword, std::string_view map_file,
                       std::size_t map_line) {
  return std::string(kind == EntryKind::numeric ? "the numeric entry " : "the entry ") +
         quoted(keyword) + " (" + std::string(map_file) + ":" + number(map_line) + ")";
}

std::string entry_failure_text(FailureCode code, std::string_view entry, std::string_view rest) {
  std::string what(entry);
  // The first two codes are those that number_text passes on from the number reader;
  // illegal_function_call is what join_output raises for a line past kMaxTextLength.
  switch (code) {
    case FailureCode::type_mismatch:
      return what + " reads " + quoted(rest) + " as a number and cannot; make that entry kind 1";
    case FailureCode::overflow:
      return what + " reads " + quoted(rest) +
             " as a number too large for it; make that entry kind 1";
    case FailureCode::illegal_function_call:
      return what + " would write a line of more than " + number(kMaxTextLength) +
             " bytes, the most a line may hold; shorten the line or the target keyword";
    default:
      return what + " fails on this line";
  }
}

}  // namespace veskar::converter::words
