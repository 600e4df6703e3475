/*
 * Turns the command line into one Options value and supplies the texts for help and version. One
 * loop walks the arguments, collecting paths and noting options, and some options also take the
 * argument behind them. Rules on combinations and on the number of paths wait until the loop is
 * done, since paths and options may come in either order. A mistake returns at once with a usage
 * error and its complaint, so nothing behind it is examined. Nothing is printed or opened here.
 */
#include "cli/options.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace veskar::cli {
namespace {

constexpr std::string_view kProgram = "veskar";
// The parser compares against these names, but several complaints and the usage text spell them
// out again, so a renamed option has to change there too.
constexpr std::string_view kUnmatched = "--unmatched";
constexpr std::string_view kCheck = "--check";
constexpr std::string_view kExplain = "--explain";

// What the loop below takes for an option rather than a path.
bool is_option(std::string_view argument) {
  // A lone "-" and an empty argument count as paths. The size test comes first because front()
  // needs at least one character. "--" passes as an option and is handled in the loop.
  return argument.size() >= 2 && argument.front() == '-';
}

// An argument as the complaint shows it: a byte that is not printable ASCII is written as \xNN,
// so that what was typed on the command line cannot drive the terminal the message goes to.
std::string shown(std::string_view argument) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  for (const char c : argument) {
    // Where char is signed, a byte from 80h up would be negative, and its shifted value would
    // index before the start of kHex.
    const auto byte = static_cast<unsigned char>(c);
    // The backslash is escaped too, so a typed \x1B cannot be mistaken for a real escape byte: the
    // typed text comes out as \x5Cx1B, the byte as \x1B.
    if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
      text += c;
    } else {
      text += "\\x";
      text += kHex[byte >> 4];
      text += kHex[byte & 0xF];
    }
  }
  return text;
}

// "one path given ('A')", "3 paths given ('A', 'B', 'C')".
std::string counted_paths(const std::vector<std::string_view>& paths) {
  std::string text =
      paths.size() == 1 ? std::string("one path") : std::to_string(paths.size()) + " paths";
  text += " given (";
  for (std::size_t k = 0; k < paths.size(); ++k) {
    if (k > 0) text += ", ";
    text += "'" + shown(paths[k]) + "'";
  }
  return text + ")";
}

// Starts from fresh Options, so a usage error carries none of the paths or values gathered before
// it. The text goes out as given: callers pass typed arguments through shown() first.
Options mistake(std::string_view what) {
  Options options;
  options.request = Request::usage_error;
  options.complaint = std::string(kProgram) + ": " + std::string(what) + " (see '" +
                      std::string(kProgram) + " --help')\n";
  return options;
}

}  // namespace

Options parse_options(std::span<const std::string_view> arguments) {
  Options options;
  bool help = false;
  bool version = false;
  bool check = false;
  bool explain = false;
  bool options_ended = false;
  // Views into the arguments; the paths that are kept are copied into strings below, so the result
  // does not depend on the arguments' lifetime.
  std::vector<std::string_view> paths;
  for (std::size_t k = 0; k < arguments.size(); ++k) {
    const std::string_view argument = arguments[k];
    if (options_ended || !is_option(argument)) {
      paths.push_back(argument);
      continue;
    }
    // A long option may carry its value behind "=".
    std::string_view name = argument;
    std::optional<std::string_view> value;
    // The first "=" splits, so a value may hold further ones: "--check=A=B" gives the name
    // "--check" and the value "A=B". Position 2 is excluded so that "--=x" stays whole and ends as
    // an unknown option instead of passing for "--". Short options are not split, so "-h=x" is
    // unknown as well.
    if (const auto equals = argument.find('=');
        argument.starts_with("--") && equals != 2 && equals != std::string_view::npos) {
      name = argument.substr(0, equals);
      value = argument.substr(equals + 1);
    }
    const bool flag = name == "-h" || name == "--help" || name == "--version";
    if (flag && value) return mistake("option '" + std::string(name) + "' takes no value");
    if (name == "--") {
      options_ended = true;
    } else if (name == "-h" || name == "--help") {
      help = true;
    } else if (name == "--version") {
      version = true;
    } else if (name == kUnmatched) {
      // The next argument is taken whatever it looks like, so "--unmatched --check" names a file
      // "--check". Advancing k keeps the loop from reading it again. When the option is repeated,
      // the last name stands.
      if (!value && k + 1 < arguments.size()) value = arguments[++k];
      if (!value || value->empty()) return mistake("option '--unmatched' needs a file name");
      options.unmatched_path = std::string(*value);
    } else if (name == kCheck || name == kExplain) {
      const bool explaining = name == kExplain;
      // Tested before the clash of the two options, which would otherwise catch a repeat as well
      // and give it the wrong complaint.
      if (explaining ? explain : check) {
        return mistake("option '" + std::string(name) + "' is given twice");
      }
      if (check || explain)
        return mistake("options '--check' and '--explain' go alone, not together");
      (explaining ? explain : check) = true;
      // --check's source is optional: the next argument is taken when it is no option.
      // --explain's is not: the next argument is taken as it stands.
      if (!value && k + 1 < arguments.size() && (explaining || !is_option(arguments[k + 1]))) {
        value = arguments[++k];
      }
      // An empty value is not the same as none: "--check=" is refused, while a bare "--check"
      // leaves check_source unset.
      if (value && value->empty()) {
        return mistake("option '" + std::string(name) + "' got an empty file name");
      }
      if (explaining && !value) return mistake("option '--explain' needs a source to explain");
      if (value) options.check_source = std::string(*value);
    } else {
      return mistake("unknown option '" + shown(argument) + "'");
    }
  }
  if ((check || explain) && !paths.empty()) {
    // The paths are the conversion's, which neither of the two makes.
    return mistake("unexpected argument '" + shown(paths.front()) + "': option '" +
                   std::string(check ? kCheck : kExplain) +
                   "' takes one source and converts nothing");
  }
  if ((check || explain) && options.unmatched_path) {
    return mistake("option '--unmatched' writes a file, and '" +
                   std::string(check ? kCheck : kExplain) + "' writes nothing");
  }
  // With no paths, both fields stay unset; one path, or three and more, is a usage error, even
  // beside --help.
  if (paths.size() == 2) {
    options.source_path = std::string(paths[0]);
    options.target_path = std::string(paths[1]);
  } else if (!paths.empty()) {
    // A path left unused would be believed converted; the dialogue asks for both or none.
    return mistake(counted_paths(paths) +
                   ": a conversion without the dialogue takes two, SOURCE and TARGET");
  }
  // Help wins over version, and both win over check and explain; with none of them the request
  // stays at its default, convert. Fields filled on the way keep their values.
  if (help) {
    options.request = Request::help;
  } else if (version) {
    options.request = Request::version;
  } else if (check) {
    options.request = Request::check;
  } else if (explain) {
    options.request = Request::explain;
  }
  return options;
}

std::string_view usage_text() noexcept {
  // In a raw string the backslashes of the DOS paths and the quotes stand as typed, but a closing
  // parenthesis directly followed by a double quote would end the text early.
  return R"(Usage: veskar [--unmatched FILE]
       veskar [--unmatched FILE] SOURCE TARGET
       veskar --check [SOURCE]
       veskar --explain SOURCE
       veskar --help | --version

Converts a BinkleyTerm 2.59b mailer configuration (BINKLEY.CFG) into a McMail
1.0g4 one (MCMAIL1.CFG), line by line, through the keyword map veskar.dat in
the current directory. With no paths it asks, in this order:
  1. the language of a notice: 0 Italian, 1 English (another number shows none);
  2. any key, once the notice is shown (the screen waits, and nothing says so);
  3. the DOS path of the Binkley configuration to read, e.g. \BINK\BINKLEY.CFG;
  4. the DOS path of the McMail configuration to write, e.g. \MCM\MCMAIL1.CFG.
An answer starts in overwrite mode, as on the PC; Ins switches to insert mode.
Every source line that is not a comment (";") is shown; each map entry whose
keyword begins it writes one line to the target, which is created, or replaced
at the normal end.
With standard input redirected its bytes are the answers; a CR ends each one.
Given SOURCE and TARGET (DOS paths, as the answers), it converts at once, with
no dialogue and no screen: nothing on standard output, after a failure one
line on standard error, the exit status as below. For scripts and cron jobs.

Options:
  --unmatched FILE  also write the shown source lines that no map entry matched
                    to FILE (a DOS path like the answers; written as the target)
  --check [SOURCE]  read veskar.dat and the source (a DOS path), write nothing,
                    and print what the conversion will do wrong and what to do,
                    each as FILE:LINE: text, then a summary; it reads no
                    device or pipe, nor more than 64 MiB of a file
  --explain SOURCE  read veskar.dat and the source, write nothing, and print
                    where each source line goes, one FILE:LINE: line for each:
                    BINKLEY.CFG:6: taken by the entry "system" (veskar.dat:1)
                      writing "System Pinewood Point"
                    BINKLEY.CFG:15: left: no entry takes it; --unmatched
                      writes "PickUpAll"
                    (each on one line); exit 0 when the conversion will end
                    normally, 1 when it will stop
  -h, --help        show this text and exit
  --version         show the name and the version and exit

Environment:
  VESKAR_DRIVE_C    the host folder that drive C: stands for (unset: the root)

Exit status:
  0      the conversion ended normally
  1      a failure ended the run; its report was shown, and standard error
         said what failed, on which file, and why
  2      the command line was wrong
  3      the answers ran out at the wait for a key after the notice: the program
         ended normally, but nothing was converted
  130    Ctrl+C, or an interrupt signal, broke off an answer
  128+n  signal n ended the run, after the files were flushed and closed
With --check: 0 it found nothing, 1 it found something, 2 as above, 4 it could
not finish (memory ran out) and said so on standard error.

The manual: man veskar (in the sources: man ./doc/veskar.1).
)";
}

std::string version_text() {
  return std::string(kProgram) + " " + VESKAR_VERSION + "\n";
}

}  // namespace veskar::cli
