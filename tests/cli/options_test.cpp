/*
 * Runs parse_options over tables of command lines and compares the request, the paths and the
 * complaint it returns. One table covers conversion, help and version, another the check and
 * explain requests, and a separate test pins which path is the source and which the target. The
 * last two tests read the usage and version texts themselves, so a new option or exit status needs
 * its line there as well as a row in a table.
 */
#include "cli/options.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lifecycle/program_end.hpp"

namespace veskar::cli {
namespace {

// One command line with the result expected of it. The complaint is the whole message with its
// closing newline, and is empty when the line is accepted.
struct OptionsCase {
  std::vector<std::string_view> arguments;
  Request request;
  std::optional<std::string> unmatched;
  std::string complaint;  // for a usage error
};

TEST(Options, CommandLines) {
  const OptionsCase cases[] = {
      {{}, Request::convert, std::nullopt, ""},
      {{"-h"}, Request::help, std::nullopt, ""},
      {{"--help"}, Request::help, std::nullopt, ""},
      {{"--version"}, Request::version, std::nullopt, ""},
      {{"--version", "--help"}, Request::help, std::nullopt, ""},
      {{"--unmatched", "LEFT.TXT"}, Request::convert, "LEFT.TXT", ""},
      {{"--unmatched=\\BINK\\LEFT.TXT"}, Request::convert, "\\BINK\\LEFT.TXT", ""},
      // The value is taken as it stands, even when it looks like an option.
      {{"--unmatched", "-h"}, Request::convert, "-h", ""},
      {{"--unmatched", "A", "--unmatched", "B"}, Request::convert, "B", ""},
      {{"--", "--unmatched", "A"}, Request::convert, std::nullopt, ""},
      {{"-x"},
       Request::usage_error,
       std::nullopt,
       "veskar: unknown option '-x' (see 'veskar --help')\n"},
      {{"--unmatched"},
       Request::usage_error,
       std::nullopt,
       "veskar: option '--unmatched' needs a file name (see 'veskar --help')\n"},
      {{"--unmatched="},
       Request::usage_error,
       std::nullopt,
       "veskar: option '--unmatched' needs a file name (see 'veskar --help')\n"},
      {{"--unmatched", ""},
       Request::usage_error,
       std::nullopt,
       "veskar: option '--unmatched' needs a file name (see 'veskar --help')\n"},
      {{"--help=yes"},
       Request::usage_error,
       std::nullopt,
       "veskar: option '--help' takes no value (see 'veskar --help')\n"},
      {{"--unmatch", "A"},
       Request::usage_error,
       std::nullopt,
       "veskar: unknown option '--unmatch' (see 'veskar --help')\n"},
      // A mistake anywhere wins over --help: the user learns what was wrong.
      {{"--help", "--bogus"},
       Request::usage_error,
       std::nullopt,
       "veskar: unknown option '--bogus' (see 'veskar --help')\n"},
      // Two paths are the conversion without the dialogue; any other count is a mistake, since
      // a path left unused would be believed converted.
      {{"BINKLEY.CFG", "MCMAIL1.CFG"}, Request::convert, std::nullopt, ""},
      {{"BINKLEY.CFG", "--unmatched", "LEFT.TXT", "MCMAIL1.CFG"}, Request::convert, "LEFT.TXT", ""},
      {{"BINKLEY.CFG"},
       Request::usage_error,
       std::nullopt,
       "veskar: one path given ('BINKLEY.CFG'): a conversion without the dialogue takes two, "
       "SOURCE and TARGET (see 'veskar --help')\n"},
      {{"-"},
       Request::usage_error,
       std::nullopt,
       "veskar: one path given ('-'): a conversion without the dialogue takes two, SOURCE and "
       "TARGET (see 'veskar --help')\n"},
      {{"A", "B", "C"},
       Request::usage_error,
       std::nullopt,
       "veskar: 3 paths given ('A', 'B', 'C'): a conversion without the dialogue takes two, "
       "SOURCE and TARGET (see 'veskar --help')\n"},
      // What reaches the terminal from the command line holds no control byte; a blank and the
      // rest of printable ASCII are shown as they are.
      {{"-\x1B[2J\\\xE9"},
       Request::usage_error,
       std::nullopt,
       "veskar: unknown option '-\\x1B[2J\\x5C\\xE9' (see 'veskar --help')\n"},
      {{"MY BINK.CFG~\x1F\x7F"},
       Request::usage_error,
       std::nullopt,
       "veskar: one path given ('MY BINK.CFG~\\x1F\\x7F'): a conversion without the dialogue "
       "takes two, SOURCE and TARGET (see 'veskar --help')\n"},
  };
  for (const OptionsCase& c : cases) {
    std::string trace;
    for (std::string_view argument : c.arguments) trace += std::string(argument) + " ";
    // Names the command line in a failure message. The checks below do not stop the loop, so one
    // run reports every row that fails; an empty argument shows up as an extra blank.
    SCOPED_TRACE(trace);
    const Options options = parse_options(c.arguments);
    EXPECT_EQ(options.request, c.request);
    // An absent path differs from an empty one: the rows that give --unmatched an empty value
    // expect no path at all beside the complaint.
    EXPECT_EQ(options.unmatched_path, c.unmatched);
    EXPECT_EQ(options.complaint, c.complaint);
    // The paths come as a pair or not at all, on usage errors too: a row with one path must not
    // leave a source without a target. Their values are compared in the next test.
    EXPECT_EQ(options.source_path.has_value(), options.target_path.has_value());
  }
}

// The two paths are the dialogue's two answers, in their order, whatever stands between them.
TEST(Options, TwoPathsAreTheSourceAndTheTarget) {
  // The "--" ends the options, so -SRC.CFG is taken as a path despite its dash, where -x in the
  // table above is an unknown option. The value of --unmatched is joined to it and does not count
  // as a path.
  const std::vector<std::string_view> arguments{"--unmatched=L", "--", "-SRC.CFG", "\\MCM\\OUT"};
  const Options options = parse_options(arguments);
  EXPECT_EQ(options.request, Request::convert);
  EXPECT_EQ(options.source_path, "-SRC.CFG");
  EXPECT_EQ(options.target_path, "\\MCM\\OUT");
  // With no arguments the source is absent rather than an empty string, although the request is
  // the same conversion as with two paths.
  EXPECT_EQ(parse_options(std::vector<std::string_view>{}).source_path, std::nullopt);
}

// The source matters only for a check or an explain, and the complaint needs to hold just the
// beginning of the message.
struct CheckCase {
  std::vector<std::string_view> arguments;
  Request request;
  std::optional<std::string> source;
  std::string complaint;  // its start, for a usage error
};

// --check takes one path, its source, which may be left out; --explain one, which may not.
TEST(Options, CheckAndExplainTakeOneSource) {
  // Order matters in these rows: a path after --check is its source, while the same path before it
  // is an unexpected argument. --check followed by --help asks for help instead of taking it as a
  // source, unlike --unmatched, which takes -h as its value. With several extra arguments, the
  // complaint names the first.
  const CheckCase cases[] = {
      {{"--check"}, Request::check, std::nullopt, ""},
      {{"--check", "BINKLEY.CFG"}, Request::check, "BINKLEY.CFG", ""},
      {{"--check=\\BINK\\BINKLEY.CFG"}, Request::check, "\\BINK\\BINKLEY.CFG", ""},
      {{"--check", "-"}, Request::check, "-", ""},
      {{"--check", "--help"}, Request::help, std::nullopt, ""},
      {{"--check", "A", "B"},
       Request::usage_error,
       std::nullopt,
       "veskar: unexpected argument 'B': option '--check' takes one source and converts nothing"},
      {{"A", "--check"}, Request::usage_error, std::nullopt, "veskar: unexpected argument 'A'"},
      {{"--explain", "BINKLEY.CFG"}, Request::explain, "BINKLEY.CFG", ""},
      {{"--explain=\\BINK\\BINKLEY.CFG"}, Request::explain, "\\BINK\\BINKLEY.CFG", ""},
      // Its source is no option: the next argument is taken as it stands.
      {{"--explain", "-"}, Request::explain, "-", ""},
      {{"--explain"},
       Request::usage_error,
       std::nullopt,
       "veskar: option '--explain' needs a source to explain"},
      {{"--explain", ""},
       Request::usage_error,
       std::nullopt,
       "veskar: option '--explain' got an empty file name"},
      {{"--explain", "A", "B", "C"},
       Request::usage_error,
       std::nullopt,
       "veskar: unexpected argument 'B': option '--explain' takes one source"},
      {{"--explain", "A", "--check"},
       Request::usage_error,
       std::nullopt,
       "veskar: options '--check' and '--explain' go alone, not together"},
      {{"--explain", "A", "--explain", "B"},
       Request::usage_error,
       std::nullopt,
       "veskar: option '--explain' is given twice"},
      {{"--explain", "A", "--unmatched", "L"},
       Request::usage_error,
       std::nullopt,
       "veskar: option '--unmatched' writes a file, and '--explain' writes nothing"},
      {{"--check", "A", "--check"},
       Request::usage_error,
       std::nullopt,
       "veskar: option '--check' is given twice"},
      {{"--check="},
       Request::usage_error,
       std::nullopt,
       "veskar: option '--check' got an empty file name"},
      {{"--check", ""},
       Request::usage_error,
       std::nullopt,
       "veskar: option '--check' got an empty file name"},
      {{"--check", "--unmatched", "L"},
       Request::usage_error,
       std::nullopt,
       "veskar: option '--unmatched' writes a file, and '--check' writes nothing"},
  };
  for (const CheckCase& c : cases) {
    std::string trace;
    for (std::string_view argument : c.arguments) trace += std::string(argument) + " ";
    SCOPED_TRACE(trace);
    const Options options = parse_options(c.arguments);
    EXPECT_EQ(options.request, c.request);
    // Rows that end in help or a usage error say nothing about the source, so it is left
    // uncompared there.
    if (c.request == Request::check || c.request == Request::explain) {
      EXPECT_EQ(options.check_source, c.source);
    }
    // Comparing the start lets the rest of the message be reworded without touching the table. An
    // accepted row has an empty start, which matches anything, so there the request and the source
    // decide. The full complaint is printed on a mismatch.
    EXPECT_TRUE(options.complaint.starts_with(c.complaint)) << options.complaint;
  }
}

TEST(Options, UsageNamesEveryOptionAndExitStatusAndFitsTheScreen) {
  const std::string_view usage = usage_text();
  // The words are searched for anywhere in the text, except the last, whose newline and blanks tie
  // 128+n to the start of an indented line.
  for (std::string_view word :
       {"--unmatched FILE", "SOURCE TARGET", "--check [SOURCE]", "--explain SOURCE", "-h, --help",
        "--version", "VESKAR_DRIVE_C", "veskar.dat", "man veskar", "\n  128+n  "}) {
    EXPECT_NE(usage.find(word), std::string_view::npos) << word;
  }
  // Each status the program ends with, at the start of a line of its own.
  for (const ExitStatus status : {ExitStatus::normal, ExitStatus::failure, ExitStatus::usage_error,
                                  ExitStatus::input_ended, ExitStatus::break_end}) {
    std::string line = "\n  " + std::to_string(static_cast<int>(status));
    // Padding to nine characters, newline included, stops a short status from matching a longer
    // one. Status 1 becomes a newline, two blanks, the digit and five more blanks; without those
    // five it would also be found at the start of the 128+n line.
    line.resize(9, ' ');
    EXPECT_NE(usage.find(line), std::string_view::npos) << static_cast<int>(status);
  }
  // This must stop the test, as the loop below relies on it: with no newline at the end, find
  // would return npos, end + 1 would wrap to 0 and the loop would start over for ever.
  ASSERT_EQ(usage.back(), '\n');
  std::size_t start = 0;
  while (start < usage.size()) {
    const std::size_t end = usage.find('\n', start);
    // The length leaves out the newline, so a line of exactly 80 bytes still passes.
    EXPECT_LE(end - start, 80u) << usage.substr(start, end - start);
    start = end + 1;
  }
}

TEST(Options, VersionIsTheNameAndANumber) {
  const std::string version = version_text();
  ASSERT_TRUE(version.starts_with("veskar ")) << version;
  ASSERT_TRUE(version.ends_with("\n")) << version;
  // Cuts off the seven characters of the name and its blank, and the final newline: "veskar 1.2\n"
  // has 11 characters, so 3 are kept from position 7, giving "1.2". The two assertions above
  // guarantee at least 8 characters, since the name part ends in a blank and not a newline, so the
  // subtraction cannot wrap.
  const std::string number = version.substr(7, version.size() - 8);
  // Needed beside the next check, which an empty string would pass because it holds no wrong
  // character.
  EXPECT_FALSE(number.empty());
  // Only the characters are restricted to digits and dots; how many parts the number has is left
  // open.
  EXPECT_EQ(number.find_first_not_of("0123456789."), std::string::npos) << number;
}

}  // namespace
}  // namespace veskar::cli
