/*
 * Turns the notes of a failed run into one line of text. what_failed chooses the account: the file
 * record when its code is the failure's own, else the question at which the answers ran out, else
 * a plain message. A file record is told in order by subject, which names the thing and perhaps
 * its line, by file_words, which goes by the cause, and by check_words, which may point to
 * --check. The files left unchanged come last. The functions here only read the notes and the host
 * and keep no state between calls.
 */
#include "converter/failure_words.hpp"

#include <string_view>

#include "converter/match.hpp"
#include "converter/pass_rules.hpp"
#include "converter/words.hpp"
#include "textfile/device_table.hpp"
#include "textfile/name_rules.hpp"

namespace veskar::converter {
namespace {

using namespace words;
using platform::HostError;
using textfile::Device;
using textfile::FileCause;
using textfile::FileFailure;
using textfile::FileStep;
using textfile::NameRule;
using textfile::SameAs;

using textfile::kLongestLineRead;

std::string_view role(int number) {
  switch (number) {
    case kSourceFile:
      return "the source";
    case kTargetFile:
      return "the target";
    case kMapFile:
      return "the keyword map";
    case kUnmatchedFile:
      return "the --unmatched file";
    default:
      return "the file";
  }
}

// The text sits in a room of fixed size, so the dots tell the reader that its end did not fit.
template <class Kept>
std::string kept(const Kept& text) {
  return escaped(text.view()) + (text.cut() ? "..." : "");
}

// A host path as a user writes it, every byte printable.
template <class Kept>
std::string shown(const Kept& host_path) {
  return escaped(host_path_shown(host_path.view())) + (host_path.cut() ? "..." : "");
}

// The directory a host path lies in, as a user writes it; a drive's root keeps its "/".
std::string directory_of(std::string_view host_path) {
  const std::size_t slash = host_path.find_last_of('/');
  // An empty path has no slash and gives "/" as well, so a caller need not test for one.
  if (slash == std::string_view::npos || slash == 0) return "/";
  std::string directory = host_path_shown(host_path.substr(0, slash));
  // A shown directory of "C:" becomes "C:/", since the cut at the last slash took the root's own
  // slash away.
  if (directory.ends_with(':')) directory += '/';
  return escaped(directory);
}

// What the failure names first: the device, the name as typed for an open, the host path of an
// open file; and the line, for a failure that came at one.
std::string subject(const FileFailure& file) {
  std::string text;
  if (file.device != Device::none) {
    text = "device " + std::string(textfile::device_name(file.device));
  } else if (!file.typed.empty()) {
    text = kept(file.typed);
  } else if (!file.path.empty()) {
    text = shown(file.path);
  } else {
    text = std::string(role(file.number));
  }
  const bool at_line = file.cause == FileCause::past_end ||
                       file.cause == FileCause::line_too_long || file.cause == FileCause::noted ||
                       (file.cause == FileCause::text_space && file.step == FileStep::read);
  if (at_line && file.device == Device::none && file.line > 0) text += ":" + number(file.line);
  return text;
}

// The host's category in the program's words, for a host that gave no number or no words.
std::string_view category_words(HostError error) {
  switch (error) {
    case HostError::not_found:
      return "no such file";
    case HostError::path_not_found:
      return "a directory on the path does not exist";
    case HostError::access_denied:
      return "access is denied";
    case HostError::sharing_violation:
      return "another program holds the file";
    case HostError::read_only:
      return "the file system is read-only";
    case HostError::no_space:
      return "the disk is full";
    case HostError::no_handles:
      return "no file handle is left";
    case HostError::io_error:
      return "the disk or the device failed";
    case HostError::none:
    case HostError::other:
      break;
  }
  return "the host refused it";
}

// Which step failed, and where it looked.
std::string step_words(const FileFailure& file) {
  if (file.device != Device::none) {
    // A device is not looked for in a directory, so only the path that was opened for it is told,
    // when there is one.
    return file.path.empty() ? std::string() : " (opening " + shown(file.path) + ")";
  }
  const std::string where = directory_of(file.path.view());
  switch (file.step) {
    case FileStep::open_for_reading:
      return " (looked for in " + where + ")";
    case FileStep::open_for_writing:
      return " (opening it for writing in " + where + ")";
    case FileStep::create:
      return " (creating it in " + where + ")";
    case FileStep::read:
      return " (reading it)";
    case FileStep::write:
      return " (writing it)";
    case FileStep::replace:
      return " (putting the file written for it in its place)";
    case FileStep::close:
      break;
  }
  return " (closing it)";
}

// The host's own reason comes first, and the category stands in only when that reason is empty.
// The step words follow in both cases, as neither tells where the file was looked for.
std::string host_words(const FileFailure& file, const platform::HostFiles& host) {
  const std::string said = host.reason(file.host_code);
  return (said.empty() ? std::string(category_words(file.host_error)) : printed(said)) +
         step_words(file);
}

std::string same_file_words(const FileFailure& file) {
  std::string other;
  switch (file.same_as) {
    case SameAs::open_file:
      other = std::string(role(file.other_number)) + " (" + shown(file.other_path) + ")";
      break;
    case SameAs::planned_file:
      // This path is quoted as it was recorded, as is the map's name below, while the open file's
      // path above is first turned from a host path into the form a user writes.
      other = std::string(role(file.other_number)) + " (" + kept(file.other_path) + ")";
      break;
    case SameAs::held_by_program:
      other = "the program's standard input, output or error, or its own pipe";
      break;
    case SameAs::kept_name:
      other = "the keyword map (" + kept(file.other_path) + ")";
      break;
  }
  return "it is the same file as " + other + "; nothing was written; name another file";
}

// Explains why the pass ran off the end of the map. The tests go from the plainest cause to the
// general one: no lines at all, then line ends of LF alone, then an entry that lacks some of its
// three lines.
std::string map_end_words(const FileFailure& file) {
  const std::string stops = "the conversion stops at the first line it shows";
  if (file.lines_read == 0) {
    return "the map is empty, so " + stops +
           "; put its entries in it, three lines each: the kind, the source keyword, the target "
           "keyword";
  }
  const std::string found = counted(file.lines_read, "line", "lines");
  // This has to come before the count by threes: with LF alone ending no line, the number of lines
  // read does not show how many entries the map was meant to have.
  if (file.lf_alone) {
    return "the pass reads past the end of the map here, having found " + found +
           " in it, as a line end of LF alone ends no line; give the map CR LF line ends";
  }
  const std::size_t got = file.lines_read % 3;
  const std::size_t first = file.line > got ? file.line - got : 1;
  return "the pass reads past the end of the map here: the entry that begins at line " +
         number(first) + " has only " + number(got) +
         " of its 3 lines (a blank line after the last entry counts as one); remove " +
         (got == 1 ? "line " + number(first)
                   : "lines " + number(first) + " to " + number(first + got - 1)) +
         ", or complete the entry (kind, source keyword, target keyword)";
}

std::string past_end_words(const FileFailure& file) {
  // The keyboard is known by its device and has no lines to count, so it is settled before the
  // file numbers are looked at.
  if (file.device == Device::keyboard) return "the keys ran out";
  if (file.number == kMapFile) return map_end_words(file);
  if (file.number == kSourceFile && file.lines_read == 0) {
    return "the source is empty; name the configuration itself";
  }
  return "a read went past the end of the file";
}

std::string line_too_long_words(const FileFailure& file) {
  std::string text =
      "the line is longer than " + number(kLongestLineRead) + " bytes, the most a line may hold; ";
  // Breaking up the line would not help when more LF ends were used for it, so this case gets
  // advice about the line ends instead.
  if (file.lf_alone) {
    return text +
           "the file's lines end with LF alone, which ends no line here, so they are read as one; "
           "give the file CR LF line ends";
  }
  return text + "break it into lines";
}

std::string device_words(const FileFailure& file) {
  // The option is what follows the first five bytes of the typed name: "LPT1:XY" gives "XY". The
  // min keeps substr in range, so a shorter name gives an empty option and does not throw.
  const std::string_view options =
      file.typed.view().substr(std::min<std::size_t>(file.typed.view().size(), 5));
  switch (file.cause) {
    // The step tells which way the device was wanted: refused for reading, it can only take
    // output; refused in another step, it can only give input.
    case FileCause::device_mode:
      return file.step == FileStep::open_for_reading
                 ? "it only takes output, and " + std::string(role(file.number)) +
                       " is read; name a file"
                 : "it only gives input, and " + std::string(role(file.number)) +
                       " is written; name a file";
    case FileCause::no_device:
      return file.device == Device::pipe ? "there is no such device here"
                                         : "this machine has no such device";
    // file_words sends three causes here, so this branch is the one for device_options.
    default:
      return "the option " + quoted(options) + " is not one that a printer takes (BIN, or none)";
  }
}

std::string entry_words(const FailureNotes& notes) {
  const EntryFailure& entry = notes.run.entry;
  // An entry noted under another code belongs to another failure, and its keyword and map line
  // would mislead; only the general message is given then.
  if (entry.code != notes.code) return std::string(message_text(notes.code));
  return std::string(message_text(notes.code)) + ": " +
         entry_failure_text(notes.code,
                            entry_name(entry.kind, entry.keyword.view(), kMapName, entry.map_line),
                            entry.rest.view());
}

std::string file_words(const FailureNotes& notes, const platform::HostFiles& host) {
  const FileFailure& file = notes.file;
  switch (file.cause) {
    case FileCause::host_refused:
      return host_words(file, host);
    case FileCause::name_refused:
      // With no name typed there is nothing to quote or to mend, so this rule is answered before a
      // replacement name is worked out.
      if (file.breach.rule == NameRule::empty) return "no name was given; name the file";
      return name_breach_text(
          file.typed.view(), file.breach, host.drive_folder(),
          name_it_could_take(file.typed.view(), file.path.view(), host.drive_folder()));
    case FileCause::other_drive:
      // Told as a breach of the drive rule, with no name to take instead, since a change of the
      // file's name would not bring the drive into being.
      return name_breach_text(file.typed.view(), {NameRule::no_such_drive}, host.drive_folder(),
                              std::nullopt);
    case FileCause::no_directory:
      return "the host cannot tell the current directory, which may have been removed; start "
             "veskar in a directory that exists";
    case FileCause::device_mode:
    case FileCause::no_device:
    case FileCause::device_options:
      return device_words(file);
    case FileCause::directory:
      return "it is a directory, not a file" + step_words(file);
    case FileCause::same_file:
      return same_file_words(file);
    case FileCause::text_space:
      return "the program's text space is used up";
    case FileCause::memory:
      return "memory ran out while it was read";
    case FileCause::past_end:
      return past_end_words(file);
    case FileCause::line_too_long:
      return line_too_long_words(file);
    case FileCause::no_keyboard:
      return "there are no keys to read here";
    case FileCause::noted:
      return entry_words(notes);
    case FileCause::number:
    case FileCause::mode:
    case FileCause::none:
      break;
  }
  // A file number out of range, or a file used the wrong way: the caller's mistake.
  return std::string(message_text(notes.code)) + " (file number " + std::to_string(file.number) +
         ", the program's own mistake)";
}

// A DOS path as the command line takes it, for a user to copy: "/" for "\", which a shell would
// take, and between double quotes where a shell would take another byte.
std::string for_command_line(std::string_view path) {
  std::string text;
  // An empty path counts as not plain, so it comes out as a pair of quotes and still stands as an
  // argument.
  bool plain = !path.empty();
  for (const char c : path) {
    // The backslash is turned before the tests, so a path with directories can still be plain, and
    // the only backslashes added to the text are those put in below. C:\BINK\B.CFG comes out as
    // C:/BINK/B.CFG without quotes; with a space in it, it is quoted.
    const char byte = c == '\\' ? '/' : c;
    plain = plain && ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                      (byte >= '0' && byte <= '9') ||
                      std::string_view("._/:%-").find(byte) != std::string_view::npos);
    // These bytes keep a meaning for a shell even between double quotes. None of them is in the
    // plain list, so a text that gets a backslash here is also put in quotes.
    if (std::string_view("\"$`").find(byte) != std::string_view::npos) text += '\\';
    text += byte;
  }
  return escaped(plain ? text : "\"" + text + "\"");
}

// Where --check reads the same thing and says more: the map, and the source with its name.
std::string check_words(const FailureNotes& notes) {
  const FileFailure& file = notes.file;
  // The check reads files only, so it could say nothing more about a device.
  if (file.device != Device::none) return {};
  // Failures met while reading a file, which the check meets too. A refusal by the host counts
  // only for the opening to read, not for a write or a close.
  const bool read =
      (file.cause == FileCause::host_refused && file.step == FileStep::open_for_reading) ||
      file.cause == FileCause::directory || file.cause == FileCause::past_end ||
      file.cause == FileCause::line_too_long;
  if (file.number == kMapFile && read) return "; see 'veskar --check'";
  // The target and the unmatched file end here, as the check never opens them. A failed map entry
  // passes, because note_entry_failure records it under the source's number.
  if (file.number != kSourceFile) return {};
  // A name that breaks a rule can be given to the check as it was typed; an empty one is left out,
  // as there would be nothing to give.
  const bool named =
      (file.cause == FileCause::name_refused && file.breach.rule != NameRule::empty) ||
      file.cause == FileCause::other_drive;
  if (!read && !named && file.cause != FileCause::noted) return {};
  // A record without a typed name falls back on the path the run noted when the question was
  // answered. If that is empty too, the word SOURCE stands in for it below.
  const std::string_view source = file.typed.empty() ? notes.run.source.view() : file.typed.view();
  if (source.empty()) return "; see 'veskar --check SOURCE'";
  return "; see 'veskar --check " + for_command_line(source) + "'";
}

std::string_view question_words(Question question) {
  switch (question) {
    case Question::language:
      return "the language of the notice";
    case Question::source:
      return "the source's path";
    case Question::target:
      return "the target's path";
    case Question::none:
      break;
  }
  // Reached for none, which what_failed rules out before it calls.
  return "a question";
}

// Each file to write that was there and that the run left as it was: a failure costs it nothing.
std::string unchanged_words(std::span<const textfile::UnchangedFile> unchanged) {
  // Each file brings its own leading "; ", so the text can follow any account, and an empty span
  // adds nothing.
  std::string text;
  for (const textfile::UnchangedFile& file : unchanged) {
    text +=
        "; " + std::string(role(file.number)) + " (" + shown(file.path) + ") was left as it was";
    if (file.lines_not_written > 0) {
      text += ", " + counted(file.lines_not_written, "line", "lines") + " not written";
    }
  }
  return text;
}

std::string what_failed(const FailureNotes& notes, const platform::HostFiles& host) {
  // Both tests are needed: a record may be empty, or may hold a failure other than the one that
  // ended the run, and its file and line would then be wrong for this one.
  if (notes.file.recorded() && notes.file.code == notes.code) {
    return subject(notes.file) + ": " + file_words(notes, host) + check_words(notes);
  }
  // Answers that run out leave no file record to tell of, so the pending question says where it
  // happened. conversion_run sets the question to none before the pass, so a read past the end
  // inside the pass is not taken for this.
  if (notes.code == FailureCode::input_past_end_of_file && notes.run.question != Question::none) {
    return "standard input: the answers ran out at the question for " +
           std::string(question_words(notes.run.question)) +
           " (an answer ends with a CR; an LF does not end it)";
  }
  if (notes.code == FailureCode::out_of_memory) return "memory ran out";
  return std::string(message_text(notes.code));
}

}  // namespace

std::string failure_words(const FailureNotes& notes, const platform::HostFiles& host) {
  return "veskar: " + what_failed(notes, host) + unchanged_words(notes.unchanged) + "\n";
}

}  // namespace veskar::converter
