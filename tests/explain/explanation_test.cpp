// The explanation of a source, line by line, held against the real pass on the same files: on
// random maps and sources, what the explanation says each line writes is the target the pass
// writes, the lines it leaves are what --unmatched lists, the lines shown are the screen's, and
// the line it stops at stops the pass with the same failure. And its printed form, on a few.
#include "explain/explanation.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "converter/pass_world.hpp"
#include "explain/check_report.hpp"
#include "platform/host_files.hpp"
#include "textfile/file_table.hpp"

namespace veskar::explain {
namespace {

using testing::crlf;

Explanation explained(std::string_view source = "SRC.CFG") {
  const auto host = platform::open_host_files();
  textfile::FileTable files(*host, {});
  return explain_configuration(files, *host, source);
}

// What the explanation says a run of the pass leaves: the target, the --unmatched list, the
// screen, the failure. A run stops at its first stop and writes nothing behind it.
struct Foretold {
  std::string target;
  std::string unmatched;
  std::vector<std::string> shown;
  FailureCode failure = FailureCode::none;
};

Foretold foretold(const Explanation& explanation) {
  Foretold told;
  for (const ExplainedLine& line : explanation.lines) {
    if (line.after_stop) break;
    // The screen starts a new line at an LF.
    for (std::size_t from = 0; line.shown; ++from) {
      const std::size_t lf = line.text.find('\n', from);
      told.shown.push_back(line.text.substr(from, lf - from));
      if (lf == std::string::npos) break;
      from = lf;
    }
    for (const TakingEntry& entry : line.entries) told.target += entry.written + "\r\n";
    if (line.fate == LineFate::left) told.unmatched += line.text + "\r\n";
    if (line.fate == LineFate::stops) {
      told.failure = line.failure;
      break;
    }
  }
  told.shown = testing::as_shown(told.shown);
  return told;
}

// Small pieces that meet the pass's rules often: keywords that begin one another, a capital
// letter, an empty one, kinds other than 0 and 1, values a number cannot read or that are too
// large, comments, empty lines, an LF alone, a map that ends in the middle of an entry.
constexpr std::array kKinds{"0", "1", "1", "0", "2", "1 "};
constexpr std::array kKeywords{"a", "ab", "b", "ba", "a ", "", "B", "port"};
constexpr std::array kTargets{"A", "Ab ", "", "Bee", "Port"};
constexpr std::array kStarts{"a", "ab", "A", "AB", "a", "b", "Ba", ";", "", "PORT", "x"};
constexpr std::array kRests{"", " 1", " 2.5", " x", " %P%", "1E400", "b 3", " ;c", "\n1"};

std::string random_map(std::mt19937& random) {
  std::string map;
  const int entries = 1 + static_cast<int>(random() % 5);
  for (int k = 0; k < entries; ++k) {
    map += crlf({kKinds[random() % kKinds.size()], kKeywords[random() % kKeywords.size()],
                 kTargets[random() % kTargets.size()]});
  }
  if (random() % 8 == 0) map += "\r\n";  // a blank line behind the last entry
  return map;
}

std::string random_source(std::mt19937& random) {
  std::string source;
  const int lines = static_cast<int>(random() % 12);
  for (int k = 0; k < lines; ++k) {
    source += std::string(kStarts[random() % kStarts.size()]) + kRests[random() % kRests.size()];
    source += "\r\n";
  }
  return source;
}

TEST(Explanation, SaysWhatThePassDoesOnRandomMapsAndSources) {
  std::mt19937 random(34);
  for (int round = 0; round < 1000; ++round) {
    testing::PassWorld world;
    const std::string map = random_map(random);
    const std::string source = random_source(random);
    world.write_file("veskar.dat", map);
    world.write_file("SRC.CFG", source);
    SCOPED_TRACE("map:\n" + map + "source:\n" + source);

    const Foretold told = foretold(explained());
    const testing::PassOutcome real = world.run("SRC.CFG", "OUT.CFG", "LEFT.TXT");
    EXPECT_EQ(real.failure, told.failure);
    EXPECT_EQ(real.target.value_or(""), told.target);
    EXPECT_EQ(world.read_file("LEFT.TXT").value_or(""), told.unmatched);
    EXPECT_EQ(real.shown, told.shown);
  }
}

struct PrintedCase {
  const char* name;
  std::string map;
  std::string source;
  // The lines, each behind "SRC.CFG:". The check's own words stand in as "{stop}" (its finding
  // about the line it stops at), "{notes}" (its other findings about the line, each behind
  // "; note: ") and "{map}" (its finding about the map, as it prints it): the explanation says
  // each cause in the same sentence.
  std::vector<std::string> printed;
};

// The line with the check's words put in.
std::string in_the_checks_words(std::string line, const CheckResult& check) {
  const std::size_t number = std::stoul(line);
  std::string stop;
  std::string notes;
  std::string map;
  for (const Finding& finding : check.findings) {
    if (finding.file == "veskar.dat") {
      map = finding_line(finding);
      map.pop_back();
    } else if (finding.line != number) {
    } else if (finding.kind == FindingKind::entry_fails ||
               finding.kind == FindingKind::source_read_fails) {
      stop = finding.message;
    } else {
      notes += "; note: " + finding.message;
    }
  }
  for (const auto& [token, words] :
       {std::pair{"{stop}", stop}, {"{notes}", notes}, {"{map}", map}}) {
    const std::size_t at = line.find(token);
    if (at != std::string::npos) line.replace(at, std::string_view(token).size(), words);
  }
  return line;
}

TEST(Explanation, PrintsOneLinePerSourceLine) {
  const std::string map =
      crlf({"1", "address", "Address", "0", "baud", "Speed", "1", "addr", "Aka"});
  const PrintedCase cases[] = {
      {"each fate",
       map,
       crlf({"; my node", "Address 1:2/3", "Baud 38400 ; fast", "Port 1", "baud %B%", "Port 2"}),
       {"1: comment, not shown",
        "2: taken by the entry \"address\" (veskar.dat:1) writing \"Address 1:2/3\", and by the "
        "entry \"addr\" (veskar.dat:7) writing \"Akaess 1:2/3\"{notes}",
        "3: taken by the numeric entry \"baud\" (veskar.dat:4) writing \"Speed 38400\" (the "
        "number text \" 38400\")",
        "4: left: no entry takes it; --unmatched writes \"Port 1\"", "5: {stop}",
        "6: after the stop: left: no entry takes it; --unmatched writes \"Port 2\""}},
      {"a map that ends inside an entry, after an entry took the line",
       crlf({"1", "address", "Address", "1"}),
       crlf({"Address 1", "Port 1"}),
       {"1: taken by the entry \"address\" (veskar.dat:1) writing \"Address 1\"; then the "
        "conversion stops here with \"Input past end of file\", for the map: {map}",
        "2: after the stop: the conversion stops here with \"Input past end of file\", for the "
        "map, as at line 1"}},
      {"no map",
       "",
       crlf({"; c", "Address 1", "Port 1"}),
       {"1: comment, not shown",
        "2: the conversion stops here with \"File not found\", for the map: {map}",
        "3: after the stop: the conversion stops here with \"File not found\", for the map, as "
        "at line 2"}},
      {"notes beside the line, and one where nothing is read",
       map,
       crlf({"Addressee 1"}) + "\x1a" + crlf({"Port 1"}),
       {"1: taken by the entry \"address\" (veskar.dat:1) writing \"Addressee 1\", and by the "
        "entry \"addr\" (veskar.dat:7) writing \"Akaessee 1\"{notes}",
        "2: not read{notes}"}},
      {"an empty source", map, "", {"1: {stop}"}},
  };
  for (const PrintedCase& c : cases) {
    SCOPED_TRACE(c.name);
    testing::ScratchDirectory scratch("veskar-explain-");
    if (!c.map.empty()) scratch.write("veskar.dat", c.map);
    scratch.write("SRC.CFG", c.source);
    const Explanation explanation = explained();
    std::string expected;
    for (const std::string& line : c.printed) {
      expected += "SRC.CFG:" + in_the_checks_words(line, explanation.check) + "\n";
    }
    EXPECT_EQ(explanation_report(explanation), expected);
    EXPECT_EQ(expected.find("{"), std::string::npos) << "a word of the check's that it lacks";
  }
}

// A source that cannot be read is one line about the file, with no line number, as the check
// says it; its exit status is the conversion's.
TEST(Explanation, ASourceThatCannotBeOpenedIsOneLineAboutTheFile) {
  testing::ScratchDirectory scratch("veskar-explain-");
  scratch.write("veskar.dat", crlf({"1", "a", "A"}));
  const Explanation explanation = explained("NONE.CFG");
  EXPECT_TRUE(explanation.lines.empty());
  EXPECT_EQ(explanation.check.forecast.failure, FailureCode::file_not_found);
  const std::string printed = explanation_report(explanation);
  EXPECT_TRUE(
      printed.starts_with("NONE.CFG: the conversion stops with \"File not found\" before "
                          "it reads a line: there is no such file"))
      << printed;
  EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1);
}

}  // namespace
}  // namespace veskar::explain
