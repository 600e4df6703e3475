/*
 * Turns counts, line ranges, raw bytes and file names into pieces of message text, as pure
 * functions that share no state. The escaping rests on two byte helpers, one that tests for
 * printable ASCII and one that spells a byte in hex; quoting, failure names and both path forms
 * then go through escaped().
 */
#include "explain/phrases.hpp"

#include <algorithm>

namespace veskar::explain {

std::string number(std::size_t n) {
  return std::to_string(n);
}

std::string counted(std::size_t n, std::string_view one, std::string_view many) {
  return number(n) + " " + std::string(n == 1 ? one : many);
}

std::string lines_text(std::size_t first, std::size_t last) {
  return first == last ? "line " + number(first) : "lines " + number(first) + " to " + number(last);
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
    // The cast above keeps a byte over 0x7F from turning negative where char is signed: 0xE9 gives
    // \xE9.
    text += printable(byte) ? std::string(1, c) : "\\x" + hex_digits(byte);
  }
  return text;
}

std::string controls_escaped(std::string_view bytes) {
  std::string text;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    text += byte < 0x20 || byte == 0x7F ? "\\x" + hex_digits(byte) : std::string(1, c);
  }
  return text;
}

std::string quoted(std::string_view bytes, std::size_t limit) {
  // The cut comes before the escaping, so it cannot split a \xNN, and the result may be longer
  // than `limit`.
  std::string text = "\"" + escaped(bytes.substr(0, limit));
  if (bytes.size() > limit) text += "...";
  return text + "\"";
}

std::string failure_name(FailureCode code) {
  return quoted(message_text(code));
}

std::string for_shell(std::string_view bytes) {
  const std::string name = escaped(bytes);
  const bool plain = std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("._/-").find(c) != std::string_view::npos;
  });
  // all_of holds for an empty name too, which must still become '' to stay an argument.
  if (plain && !name.empty()) return std::string(name);
  std::string text = "'";
  // A single quote cannot stand inside single quotes, so it's becomes 'it'\''s'.
  for (char c : name) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return text + "'";
}

std::string for_command_line(std::string_view path) {
  std::string text;
  bool plain = !path.empty();
  for (const char c : path) {
    const char byte = c == '\\' ? '/' : c;
    plain = plain && ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                      (byte >= '0' && byte <= '9') ||
                      std::string_view("._/:%-").find(byte) != std::string_view::npos);
    // These three keep a meaning between double quotes; none is in the plain set, so the quotes
    // are sure to follow.
    if (std::string_view("\"$`").find(byte) != std::string_view::npos) text += '\\';
    text += byte;
  }
  return escaped(plain ? text : "\"" + text + "\"");
}

}  // namespace veskar::explain
