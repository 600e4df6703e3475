/*
 * Puts a recorded failure into words: what went wrong and, where the user can mend it, what to do.
 * file_cause picks the wording by the cause noted in a FileFailure and hands the larger cases to
 * helpers in the unnamed namespace; entry_cause does the same for a map entry's rule, and
 * unread_cause for a file the check did not read to its end. The functions share no state: what
 * they know of the host comes in as arguments. The phrases are fragments without a full stop,
 * joined by "; ", so a changed one must still fit behind what precedes it.
 */
#include "explain/causes.hpp"

#include "converter/pass_rules.hpp"
#include "explain/phrases.hpp"
#include "lifecycle/fixed_text.hpp"
#include "textfile/device_table.hpp"
#include "textfile/name_repair.hpp"
#include "textfile/text_limit.hpp"

namespace veskar::explain {
namespace {

using converter::kMapFile;
using converter::kSourceFile;
using converter::kTargetFile;
using converter::kUnmatchedFile;
using platform::HostError;
using textfile::Device;
using textfile::FileCause;
using textfile::FileFailure;
using textfile::FileStep;
using textfile::NameBreach;
using textfile::NameRule;
using textfile::SameAs;

// What to do where there is no map: where this build's sample map is, as the build names it
// (the package's data folder, the folder of the Windows program, the page's button).
#ifndef VESKAR_NO_MAP_ADVICE
#define VESKAR_NO_MAP_ADVICE                                                                    \
  "start veskar where your map is, or copy one here: the sample map is examples/veskar.dat in " \
  "the source tree"
#endif
// Follows a "; " in host_cause, so a build that sets its own advice should give a fragment that
// reads on from there.
constexpr const char* kNoMapAdvice = VESKAR_NO_MAP_ADVICE;

// A text copied into room of its own, escaped, with "..." where it was cut.
template <class Copy>
std::string escaped_copy(const Copy& text) {
  return escaped(text.view()) + (text.cut() ? "..." : "");
}

// The counterpart of escaped_copy for a host path: the PathPrinter decides how it is shown, and
// the "..." is added here because the printer gets only the view, which does not tell that the
// copy was cut.
template <class Copy>
std::string printed(const PathPrinter& paths, const Copy& host_path) {
  return paths.printed(host_path.view()) + (host_path.cut() ? "..." : "");
}

// The folder that drive C: stands for, printed whole, when VESKAR_DRIVE_C may have named it:
// none for the host's root, nor for a host whose own drive C: it is (Windows, unless named).
std::optional<std::string> drive_folder_named(std::string_view drive_folder) {
  const std::string folder = PathPrinter(std::nullopt).printed(drive_folder);
  if (drive_folder.empty() || folder == "C:") return std::nullopt;
  return "\"" + folder + "\"";
}

// What drive C: stands for on this host.
std::string drive_c(std::string_view drive_folder) {
  if (drive_folder.empty()) return "the root of the file system";
  const std::optional<std::string> folder = drive_folder_named(drive_folder);
  // The empty folder has returned above, so no value here means that the folder printed as "C:".
  return folder ? *folder + ", the folder VESKAR_DRIVE_C names" : "the host's own drive C:";
}

// The steps in which a missing file or directory can be explained by the path. For the others
// host_cause goes straight to the host's reason.
bool opening(FileStep step) {
  return step == FileStep::open_for_reading || step == FileStep::open_for_writing ||
         step == FileStep::create;
}

// The host's category in the program's words, for a host that gave no number or no words.
std::string_view category_phrase(HostError error) {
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
    case HostError::would_wait:
      return "it has no bytes to give yet";
    // Neither value tells anything of the cause, so they leave the switch for the general phrase,
    // as a value without a case would.
    case HostError::none:
    case HostError::other:
      break;
  }
  return "the host refused it";
}

// Which step failed, and where it looked.
std::string step_phrase(const FileFailure& file, const PathPrinter& paths) {
  if (file.device != Device::none) {
    // A device is not looked for in a directory, so the phrase gives the path it was opened by, or
    // nothing when none was recorded.
    return file.path.empty() ? std::string() : " (opening " + printed(paths, file.path) + ")";
  }
  const std::string where = PathPrinter::printed_directory(file.path.view());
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
    // Closing shares the return behind the switch, which also gives the function a result for a
    // step without a case.
    case FileStep::close:
      break;
  }
  return " (closing it)";
}

// A host refusal. A file or directory that is not there is said in the program's words, which
// tell the two apart and say where a DOS path leads; the host's own words say the rest best.
std::string host_cause(const FileFailure& file, const CauseContext& context) {
  if (file.device == Device::none && opening(file.step)) {
    const std::string drive = drive_c(context.host.drive_folder());
    // Limited to reading: a not_found that comes from creating or opening for writing passes both
    // tests here and gets the host's own words at the end.
    if (file.host_error == HostError::not_found && file.step == FileStep::open_for_reading) {
      // The map goes by the fixed name kMapName, so an explanation of DOS paths would not help:
      // the words name the directory searched and how to get a map there.
      if (file.number == kMapFile) {
        return "there is no " + std::string(converter::kMapName) + " in the current directory (" +
               PathPrinter::printed_directory(file.path.view()) + "); " + kNoMapAdvice;
      }
      return "there is no such file" + step_phrase(file, context.paths) +
             "; a path from \\ starts at drive C:, which is " + drive +
             ", any other path at the current directory";
    }
    // Tested apart from not_found because the advice differs: here a folder is missing, not the
    // file itself. Within it, a file to be written needs its folder made, while a file to be read
    // gets the place where it was looked for.
    if (file.host_error == HostError::path_not_found) {
      if (file.step != FileStep::open_for_reading) {
        // veskar makes no folder, as the DOS program made none: saying so names the one step
        // that is left to the user.
        return "the folder it goes in, " + PathPrinter::printed_directory(file.path.view()) +
               ", does not exist (or is a file); make that folder first, as veskar makes none, "
               "or name a folder that exists; drive C: is " +
               drive;
      }
      return "a directory on its path does not exist, or is a file" +
             step_phrase(file, context.paths) + "; drive C: is " + drive;
    }
  }
  const std::string said = context.host.reason(file.host_code);
  // An empty reason means that the host has no words for the code, and the category phrase stands
  // in. Only the host's words pass through controls_escaped, as the category phrases are literals
  // of this file. The step follows in both cases.
  return (said.empty() ? std::string(category_phrase(file.host_error)) : controls_escaped(said)) +
         step_phrase(file, context.paths);
}

std::string same_file_cause(const FileFailure& file, const PathPrinter& paths) {
  std::string other;
  // other_number is used for an open and for a planned file, whose role it gives. An open file's
  // path is printed as a host path; the planned file's and the map's go in as escaped text.
  switch (file.same_as) {
    case SameAs::open_file:
      other = std::string(role(file.other_number)) + " (" + printed(paths, file.other_path) + ")";
      break;
    case SameAs::planned_file:
      other = std::string(role(file.other_number)) + " (" + escaped_copy(file.other_path) + ")";
      break;
    case SameAs::held_by_program:
      other = "the program's standard input, output or error, or its own pipe";
      break;
    case SameAs::protected_name:
      other = "the keyword map (" + escaped_copy(file.other_path) + ")";
      break;
  }
  return "it is the same file as " + other + "; nothing was written; name another file";
}

// The map read past its end: it is empty, its line ends are LF alone, or its last entry lacks
// lines (a blank line after the last entry is one that begins an entry).
std::string map_end_cause(const FileFailure& file) {
  // Comes first because the remainder further down is 0 for an empty map too, which would then
  // pass for one made of whole entries.
  if (file.lines_read == 0) {
    return "the map is empty; put its entries in it, three lines each: the kind, the source "
           "keyword, the target keyword";
  }
  const std::string found = "the pass reads past the end of the map here, having found " +
                            counted(file.lines_read, "line", "lines") + " in it";
  // Has to precede the count by threes: where LF ends no line, lines_read does not match the lines
  // the user sees in an editor, and advice on a single entry would point at the wrong place.
  if (file.lf_alone) {
    return found + ", as a line end of LF alone ends no line; give the map CR LF line ends";
  }
  const std::size_t got = file.lines_read % 3;
  // The lines make up whole entries, so there is no incomplete one to point at and the words stop
  // at the count.
  if (got == 0) return found;
  const std::size_t first = file.line > got ? file.line - got : 1;
  return "the pass reads past the end of the map here, as the entry that begins at line " +
         number(first) + " has only " + number(got) +
         " of its 3 lines (a blank line after the last entry counts as one); remove " +
         lines_text(first, first + got - 1) +
         ", or complete the entry (kind, source keyword, target keyword)";
}

std::string past_end_cause(const FileFailure& file) {
  // The device is asked before the file number, so keys that run out are never described as an
  // empty source or a short map.
  if (file.device == Device::keyboard) return "the keys ran out";
  if (file.number == kMapFile) return map_end_cause(file);
  if (file.number == kSourceFile && file.lines_read == 0) {
    return "the source is empty; name the configuration itself";
  }
  return "a read went past the end of the file";
}

std::string line_too_long_cause(const FileFailure& file) {
  // Ends in "; " because each return below adds its advice to it. The LF case is tested first:
  // there the length comes from the line ends, and shortening or breaking a line would not mend
  // it.
  const std::string text = "the line is longer than " + number(textfile::kLongestLineRead) +
                           " bytes, the most a line may hold; ";
  if (file.lf_alone) {
    return text +
           "the file's lines end with LF alone, which ends no line here, so they are read as one; "
           "give the file CR LF line ends";
  }
  // A map's line is a field of an entry: breaking it would make two fields of one.
  return text + (file.number == kMapFile ? "shorten it" : "break it into lines");
}

std::string device_cause(const FileFailure& file) {
  // What was typed behind the first five bytes: "LPT1:FAST" gives "FAST". The std::min keeps the
  // start inside the text, as substr throws std::out_of_range for a start past the end; a text of
  // five bytes or fewer gives an empty view.
  const std::string_view options =
      file.typed.view().substr(std::min<std::size_t>(file.typed.view().size(), 5));
  switch (file.cause) {
    case FileCause::device_mode:
      // The step tells which way the device fails: refused when opened for reading, it is one that
      // takes output only; refused at another step, one that gives input only.
      return file.step == FileStep::open_for_reading
                 ? "it only takes output, and " + std::string(role(file.number)) +
                       " is read; name a file"
                 : "it only gives input, and " + std::string(role(file.number)) +
                       " is written; name a file";
    case FileCause::no_device:
      return file.device == Device::pipe ? "there is no such device here"
                                         : "this machine has no such device";
    // file_cause sends three causes here, so what remains for the default is device_options. A
    // further cause sent here needs a case of its own, or it would be reported as a bad printer
    // option.
    default:
      return "the option " + quoted(options) + " is not one that a printer takes (BIN, or none)";
  }
}

}  // namespace

// The views refer to string literals, so a caller may keep them. A number outside the four gets
// the neutral "the file", which lets the words be built for a bad file number as well.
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

std::string file_cause(const FileFailure& file, const CauseContext& context) {
  switch (file.cause) {
    case FileCause::host_refused:
      return host_cause(file, context);
    case FileCause::name_refused:
      // The last argument is true for the source alone: that file is there already under the
      // refused name, so the advice becomes to copy or rename it, not to choose another name.
      return name_cause(file.typed.view(), file.breach, context.host.drive_folder(),
                        name_it_could_take(file, context.host), file.number == kSourceFile);
    case FileCause::other_drive:
      // The breach is made up here with its rule alone. That is enough, as name_cause takes the
      // drive from the first two typed bytes for this rule, and no other name is offered since it
      // would not be used.
      return name_cause(file.typed.view(), {NameRule::no_such_drive}, context.host.drive_folder(),
                        std::nullopt);
    case FileCause::no_directory:
      return "the host cannot tell the current directory, which may have been removed; start "
             "veskar in a directory that exists";
    case FileCause::device_mode:
    case FileCause::no_device:
    case FileCause::device_options:
      return device_cause(file);
    case FileCause::directory:
      return "it is a directory, not a file" + step_phrase(file, context.paths);
    case FileCause::same_file:
      return same_file_cause(file, context.paths);
    case FileCause::text_space:
      return "the program's text space is used up";
    case FileCause::memory:
      return "memory ran out while it was read";
    case FileCause::past_end:
      return past_end_cause(file);
    case FileCause::line_too_long:
      return line_too_long_cause(file);
    case FileCause::no_keyboard:
      return "there are no keys to read here";
    case FileCause::noted:
    case FileCause::number:
    case FileCause::mode:
    case FileCause::none:
      break;
  }
  // A file number out of range, or a file used the wrong way: the caller's mistake.
  return std::string(message_text(file.code)) + " (file number " +
         number(static_cast<std::size_t>(file.number)) + ", the program's own mistake)";
}

std::string file_named(const FileFailure& file, const PathPrinter& paths) {
  if (file.device != Device::none)
    return "device " + std::string(textfile::device_name(file.device));
  // In these two cases the host was asked, so the path it was asked for tells more than the typed
  // name. Otherwise the typed name is preferred, then the path when nothing was typed, and the
  // role when there is neither.
  const bool tried = file.cause == FileCause::host_refused || file.cause == FileCause::directory;
  if (!file.path.empty() && (tried || file.typed.empty())) {
    return paths.named(file.path.view()) + (file.path.cut() ? "..." : "");
  }
  if (!file.typed.empty()) return std::string(file.typed.view()) + (file.typed.cut() ? "..." : "");
  return std::string(role(file.number));
}

std::optional<std::string> name_it_could_take(const FileFailure& file,
                                              const platform::HostFiles& host) {
  // Any other cause has no refused name to mend, and an empty name gives the repair nothing to
  // start from.
  if (file.cause != FileCause::name_refused || file.breach.rule == NameRule::empty) {
    return std::nullopt;
  }
  return textfile::name_it_could_take(file.typed.view(), file.path.view(), host.drive_folder());
}

// Rules fall into two groups. Some return a whole sentence at once, because a changed name is not
// the remedy or there is no name to change; the others set why and go on to the end, where the
// name to take is put in front of it.
std::string name_cause(std::string_view typed, const NameBreach& breach,
                       std::string_view drive_folder, const std::optional<std::string>& other,
                       bool read) {
  // breach.at counts from 0 and the words from 1, so an at of 3 is shown as "byte 4".
  const std::string byte_number = "byte " + number(breach.at + 1);
  // Reads the typed text at the given place, so it may be called only for rules whose breach
  // points at a byte in it: refused_byte and wildcard do. A control byte such as 0x07 is given by
  // its number alone, as there is nothing to show between quotes.
  const auto byte_printed = [&](std::size_t at) {
    const auto byte = static_cast<unsigned char>(typed[at]);
    std::string text = "0x" + hex_digits(byte);
    if (printable(byte)) text += ", " + quoted(typed.substr(at, 1));
    return text;
  };
  // What to do comes first, the rule behind it in plain words: a user reads the name to take,
  // and only then, if at all, why.
  std::string why;
  switch (breach.rule) {
    case NameRule::none:
      break;
    case NameRule::empty:
      return "no name was given; name the file";
    case NameRule::no_such_drive:
      // The first two bytes are the drive as typed: "D:" from "D:\A.TXT".
      return "name the file on C:, the only drive; drive " + escaped(typed.substr(0, 2)) +
             " does not exist";
    case NameRule::refused_byte:
      why = byte_number + " (" + byte_printed(breach.at) +
            ") is one that DOS refuses in a name, as it refuses every control byte, every byte "
            "from 0x7F up, the double quote and +,:;<=>[]|";
      break;
    case NameRule::wildcard:
      why =
          byte_number + " (" + byte_printed(breach.at) + ") is a wildcard, which names no one file";
      break;
    case NameRule::above_root:
      // The folder in parentheses appears only when drive C: stands for a named one; without it
      // the top of the drive needs no explanation.
      return "name the file from the root of C: or from the current directory; the \"..\" at " +
             byte_number + " climbs above the top of drive C:" +
             (drive_folder_named(drive_folder) ? " (" + *drive_folder_named(drive_folder) + ")"
                                               : std::string());
    case NameRule::dots:
      why = byte_number + " makes a third \".\" in a row, or a name byte straight after \"..\"";
      break;
    case NameRule::second_dot:
      why = "a name holds one \".\", and " + byte_number + " is a second one";
      break;
    case NameRule::second_dot_after_long_name:
      // Quotes the part of the component in front of the byte at fault: with component 3 and at
      // 15, "C:\LONGFILENAME.TXT" gives "LONGFILENAME". The subtraction needs component to be no
      // greater than at.
      why = quoted(typed.substr(breach.component, breach.at - breach.component)) +
            " is longer than the " + number(textfile::kNamePart) +
            " bytes that DOS takes before a \".\", so DOS ends it there with a \".\" of its own, "
            "and the name then holds two";
      break;
    case NameRule::too_long:
      // The count is that of the breach, not typed.size(), since the drive and the dots put in
      // make the two differ. The whole path is at fault, so the name in other is not consulted.
      return "name it from a directory nearer to it, and start veskar there; it is " +
             number(breach.counted) +
             " bytes long as DOS counts it (the drive and the names typed, with the dots put in), "
             "and " +
             number(textfile::kCanonicalLimit) + " is the most";
  }
  // With no name to suggest, the rule stands alone; this test also guards the dereference of other
  // below.
  if (!other) return why;
  // A file to read is there under the name DOS refuses; one to write is not there yet.
  return std::string(read ? "copy or rename the file to a name DOS takes, such as "
                          : "give it a name DOS takes, such as ") +
         quoted(*other) + "; " + why;
}

std::string unread_cause(const UnreadFile& file) {
  // A shift by 20 divides by 1048576, the bytes in a MiB, and drops the remainder: 16777216 gives
  // 16, and so would 17000000. A limit that is not a whole number of MiB would therefore be
  // understated.
  const std::string most = number(static_cast<std::size_t>(kMostReadOfAFile >> 20)) + " MiB";
  switch (file.why) {
    case Unread::named_pipe:
      return "it is a named pipe: the conversion would wait here for a writer, then read what it "
             "is sent; the check does not open it, so as to take nothing from it; name a file";
    case Unread::device:
      return "it is a device, not a file: the conversion would read it as a stream of bytes, "
             "which may never end or may wait for each byte; the check reads files only; name a "
             "file";
    // Here the recorded size is the evidence and is quoted; for an endless file it is left out,
    // because the file gave more than its size said.
    case Unread::too_large:
      return "it holds " + number(static_cast<std::size_t>(file.size)) + " bytes, more than the " +
             most +
             " that the check reads of a file: far more than a configuration holds, and a "
             "conversion, which reads the map again for every line it shows, would take long "
             "over it; name the configuration itself";
    case Unread::endless:
      return "it gives more than the " + most +
             " that the check reads of a file, and its size said less: a file of the system's "
             "own, which may never end; the check reads no further; name a file";
    case Unread::would_wait:
      return "the conversion would wait here for bytes to come, as on a device: a file of the "
             "system's own; the check does not wait; name a file";
    // This limit is on what the check has read of the files together, so the text behind the
    // switch says nothing of this file's own size.
    case Unread::enough_read:
      break;
  }
  return "the check has read " + number(static_cast<std::size_t>(kMostReadInAll >> 20)) +
         " MiB in all by here, and reads no further: the conversion reads the map again for "
         "every line it shows, all of it where it cannot keep its entries (a map too large to "
         "keep, or one whose reading fails), and would take long over these files";
}

// Sorts the reasons by what they mean for the user: a read that would wait, a thing that is no
// file, and, for the rest, a file left partly or wholly unread because of a limit.
FindingKind unread_kind(Unread why) {
  switch (why) {
    case Unread::named_pipe:
    case Unread::would_wait:
      return FindingKind::would_wait;
    case Unread::device:
      return FindingKind::not_a_file;
    case Unread::too_large:
    case Unread::endless:
    case Unread::enough_read:
      break;
  }
  return FindingKind::not_read_to_end;
}

std::string entry_name(converter::EntryKind kind, std::string_view keyword,
                       std::string_view map_file, std::size_t map_line) {
  return std::string(kind == converter::EntryKind::numeric ? "the numeric entry " : "the entry ") +
         quoted(keyword) + " (" + std::string(map_file) + ":" + number(map_line) + ")";
}

// Covers the codes an entry's rule raises: number_text passes on the number reader's type mismatch
// or overflow, and join_output raises the illegal function call. The entry comes in already
// worded, as entry_name gives it, and opens the sentence.
std::string entry_cause(FailureCode code, std::string_view entry, std::string_view rest) {
  std::string what(entry);
  switch (code) {
    case FailureCode::type_mismatch:
      // Kind 1 is the text kind, whose rest is not read as a number, so the same line no longer
      // fails this way.
      return what + " reads " + quoted(rest) + " as a number and cannot; make that entry kind 1";
    case FailureCode::overflow:
      return what + " reads " + quoted(rest) +
             " as a number too large for it; make that entry kind 1";
    // The limit is on the target keyword and the rest together, so the words name both as things
    // to shorten and do not quote the rest.
    case FailureCode::illegal_function_call:
      return what + " would write a line of more than " + number(textfile::kMaxTextLength) +
             " bytes, the most a line may hold; shorten the line or the target keyword";
    default:
      return what + " fails on this line";
  }
}

}  // namespace veskar::explain
