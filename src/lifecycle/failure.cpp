/*
 * Throws the program's failures and supplies their messages. raise_failure reduces the caller's
 * source location to two 16-bit numbers, a hash of the file's base name and the line number, and
 * throws them with the code. A Failure carries no text: what() looks it up by code in a constant
 * table through message_text, so no string is built for it.
 */
#include "lifecycle/failure.hpp"

#include <array>
#include <utility>

namespace veskar {
namespace {

struct Entry {
  FailureCode code;
  std::string_view text;
};

// The lookup goes by code, so each code needs just one entry, but a text need not be unique: "Out
// of memory" stands for two codes.
constexpr std::array kCatalogue{
    Entry{FailureCode::illegal_function_call, "Illegal function call"},
    Entry{FailureCode::overflow, "Overflow"},
    Entry{FailureCode::out_of_memory, "Out of memory"},
    Entry{FailureCode::type_mismatch, "Type mismatch"},
    Entry{FailureCode::out_of_string_space, "Out of string space"},
    Entry{FailureCode::device_timeout, "Device timeout"},
    Entry{FailureCode::device_fault, "Device fault"},
    Entry{FailureCode::out_of_paper, "Out of paper"},
    Entry{FailureCode::bad_file_name_or_number, "Bad file name or number"},
    Entry{FailureCode::file_not_found, "File not found"},
    Entry{FailureCode::bad_file_mode, "Bad file mode"},
    Entry{FailureCode::file_already_open, "File already open"},
    Entry{FailureCode::device_io_error, "Device I/O error"},
    Entry{FailureCode::disk_full, "Disk full"},
    Entry{FailureCode::input_past_end_of_file, "Input past end of file"},
    Entry{FailureCode::bad_file_name, "Bad file name"},
    Entry{FailureCode::too_many_files, "Too many files"},
    Entry{FailureCode::device_unavailable, "Device unavailable"},
    Entry{FailureCode::permission_denied, "Permission denied"},
    Entry{FailureCode::disk_not_ready, "Disk not ready"},
    Entry{FailureCode::disk_media_error, "Disk-media error"},
    Entry{FailureCode::path_file_access_error, "Path/File access error"},
    Entry{FailureCode::path_not_found, "Path not found"},
    Entry{FailureCode::unprintable_error, "Unprintable error"},
    Entry{FailureCode::break_end, "*Break*"},
    Entry{FailureCode::requires_dos_2_10, "Requires DOS 2.10 or later"},
    Entry{FailureCode::startup_out_of_memory, "Out of memory"},
};

// FNV-1a over the file's base name, folded to 16 bits: stable across build directories.
constexpr std::uint16_t file_tag(std::string_view path) noexcept {
  // Either separator ends the directory part, so "/w/src/match.hpp" and "src\match.hpp" get the
  // same tag, as do two files of the same name in different directories.
  if (auto slash = path.find_last_of("/\\"); slash != std::string_view::npos) {
    path.remove_prefix(slash + 1);
  }
  std::uint32_t hash = 2166136261u;
  for (unsigned char byte : path) hash = (hash ^ byte) * 16777619u;
  // Both halves count in the result: 0x12345678 folds to 0x1234 ^ 0x5678 = 0x444C.
  return static_cast<std::uint16_t>((hash >> 16) ^ (hash & 0xFFFFu));
}

}  // namespace

std::string_view message_text(FailureCode code) noexcept {
  for (const Entry& entry : kCatalogue) {
    if (entry.code == code) return entry.text;
  }
  return "Unprintable error";
}

FailureLocation FailureLocation::from(const SourceLocation& where) noexcept {
  return {file_tag(where.file_name()), static_cast<std::uint16_t>(where.line())};
}

const char* Failure::what() const noexcept {
  // A string_view promises no closing null byte; data() works as a C string here because
  // message_text returns whole string literals.
  return message_text(code_).data();
}

void raise_failure(FailureCode code, SourceLocation where) {
  throw Failure(code, FailureLocation::from(where));
}

}  // namespace veskar
