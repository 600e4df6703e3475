/*
 * Builds the text of a failure from the settled record, taking the first source that applies: the
 * file failure, then the question whose answer ran out, then the bare message for the code. For a
 * file failure the line is put together from the file's name, the cause and, where it applies, a
 * pointer to the check. with_files_left is a separate, later step that takes the finished line and
 * adds the files left unchanged before its line end.
 */
#include "explain/failure_line.hpp"

#include <string_view>

#include "converter/pass_rules.hpp"
#include "explain/causes.hpp"
#include "explain/phrases.hpp"
#include "explain/printed_path.hpp"
#include "textfile/device_table.hpp"

namespace veskar::explain {
namespace {

using converter::FailureRecord;
using converter::kMapFile;
using converter::kSourceFile;
using converter::Question;
using textfile::Device;
using textfile::FileCause;
using textfile::FileFailure;
using textfile::FileStep;
using textfile::NameRule;

// What the failure names first, and the line, for a failure that came at one.
std::string subject(const FileFailure& file, const PathPrinter& paths) {
  std::string text = escaped(file_named(file, paths));
  // Running out of text space counts as a failure at a line only while reading; at another step
  // the file is named without a number.
  const bool at_line = file.cause == FileCause::past_end ||
                       file.cause == FileCause::line_too_long || file.cause == FileCause::noted ||
                       (file.cause == FileCause::text_space && file.step == FileStep::read);
  if (at_line && file.device == Device::none && file.line > 0) text += ":" + number(file.line);
  return text;
}

std::string entry_failure(const FailureRecord& record, const PathPrinter& paths) {
  const converter::EntryFailure& entry = record.entry;
  const std::string said(message_text(record.code()));
  // The entry's details explain this failure only if they were noted for the same code; otherwise
  // the message stands alone.
  if (entry.code != record.code()) return said;
  const std::string map = entry.map_path.empty() ? std::string(converter::kMapName)
                                                 : paths.printed(entry.map_path.view());
  return said + ": " +
         entry_cause(record.code(),
                     entry_name(entry.kind, entry.keyword.view(), map, entry.map_line),
                     entry.rest.view());
}

// Where --check reads the same thing and says more: the map, and the source with its name.
std::string check_hint(const FailureRecord& record) {
  const FileFailure& file = record.file;
  if (file.device != Device::none) return {};
  const bool read =
      (file.cause == FileCause::host_refused && file.step == FileStep::open_for_reading) ||
      file.cause == FileCause::directory || file.cause == FileCause::past_end ||
      file.cause == FileCause::line_too_long;
  // The map needs no argument in the hint, and a refused name or another drive earns a hint for
  // the source alone.
  if (file.number == kMapFile && read) return "; see 'veskar --check'";
  if (file.number != kSourceFile) return {};
  const bool named =
      (file.cause == FileCause::name_refused && file.breach.rule != NameRule::empty) ||
      file.cause == FileCause::other_drive;
  if (!read && !named && file.cause != FileCause::noted) return {};
  // The name as typed at the failing open comes first, then the source the record holds; with
  // neither, the hint shows the placeholder SOURCE.
  const std::string_view source = file.typed.empty() ? record.source.view() : file.typed.view();
  if (source.empty()) return "; see 'veskar --check SOURCE'";
  return "; see 'veskar --check " + for_command_line(source) + "'";
}

std::string_view question_phrase(Question question) {
  switch (question) {
    case Question::language:
      return "the language of the notice";
    case Question::source:
      return "the source's path";
    case Question::target:
      return "the target's path";
    // The one caller tests for none beforehand, so the phrase after the switch is only a fallback.
    case Question::none:
      break;
  }
  return "a question";
}

}  // namespace

std::string failure_line(const FailureRecord& record, platform::HostFiles& host) {
  const std::string program = "veskar: ";
  const FileFailure& file = record.file;
  if (file.cause != FileCause::none) {
    const PathPrinter paths(host.current_directory());
    // A noted cause is an entry's failure, so its words come from the record's entry and not from
    // the file's cause.
    const std::string why = file.cause == FileCause::noted ? entry_failure(record, paths)
                                                           : file_cause(file, {host, paths});
    return program + subject(file, paths) + ": " + why + check_hint(record) + "\n";
  }
  // Without a pending question this code falls through to its plain message below.
  if (record.code() == FailureCode::input_past_end_of_file && record.question != Question::none) {
    return program + "standard input: the answers ran out at the question for " +
           std::string(question_phrase(record.question)) +
           " (an answer ends with a CR; an LF does not end it)\n";
  }
  if (record.code() == FailureCode::out_of_memory) return program + "memory ran out\n";
  return program + std::string(message_text(record.code())) + "\n";
}

std::string with_files_left(std::string line, std::span<const textfile::UnchangedFile> unchanged,
                            platform::HostFiles& host) {
  if (unchanged.empty()) return line;
  const PathPrinter paths(host.current_directory());
  std::string left;
  for (const textfile::UnchangedFile& file : unchanged) {
    left += "; " + std::string(role(file.number)) + " (" + paths.printed(file.path.view()) +
            (file.path.cut() ? "..." : "") + ") was left as it was";
    // A count of 0 adds nothing, so such a file is said only to be left as it was.
    if (file.lines_not_written > 0) {
      left += ", " + counted(file.lines_not_written, "line", "lines") + " not written";
    }
  }
  // The line end is taken off and put back after the additions, so "A\n" becomes "A; ...\n"; a
  // line that had none gets none. The test for empty must come first, as back() on an empty string
  // is undefined.
  const bool ended = !line.empty() && line.back() == '\n';
  if (ended) line.pop_back();
  return line + left + (ended ? "\n" : "");
}

}  // namespace veskar::explain
