// The conversion pass on real files: the target's bytes, the shown screen lines and the failure
// that ended the pass, one table row per behaviour.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "converter/pass_world.hpp"

namespace veskar::testing {
namespace {

constexpr std::string_view kBaudMap = "1\r\nbaud\r\nSpeed\r\n";

struct BaudCase {
  std::string_view line;
  std::string_view output;  // empty: no output line
  bool shown;
};

TEST(ConversionPass, TextEntryBaudToSpeed) {
  const BaudCase cases[] = {
      {"BAUD 19200", "Speed 19200", true},
      {"Baud 19200", "Speed 19200", true},
      {"baud    19200  ", "Speed    19200  ", true},
      {"BaudRate 9600", "SpeedRate 9600", true},
      {"Baud", "Speed", true},
      {"Bau", "", true},
      {" Baud 19200", "", true},
      {";Baud 19200", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    PassWorld world;
    world.write_file("veskar.dat", kBaudMap);
    world.write_file("BINKLEY.CFG", crlf({c.line}));
    const PassOutcome outcome = world.run();
    EXPECT_EQ(outcome.failure, FailureCode::none);
    EXPECT_EQ(outcome.target, c.output.empty() ? "" : crlf({c.output}));
    EXPECT_EQ(outcome.shown,
              c.shown ? as_shown({std::string(c.line)}) : std::vector<std::string>{});
    EXPECT_EQ(outcome.map_opens, c.shown ? 1 : 0);
  }
}

// Long keywords through the whole pass, at the lengths on and around the block sizes of the
// comparison: each matches its line in capitals and misses it with the first or the last byte
// changed. Every keyword begins with a letter of its own, so a changed line matches no other.
TEST(ConversionPass, LongKeywordsMatchByEveryByte) {
  const std::string rest = "oldafterbadconnectrecentactivitylines";
  std::string map;
  std::vector<std::string> source;
  std::string target;
  char first = 'k';  // to 't': none is the h of the Binkley keyword below
  for (const std::size_t length : {7, 8, 9, 15, 16, 17, 19, 31, 32, 33}) {
    const std::string keyword = first++ + rest.substr(0, length - 1);
    const std::string label = "Len" + std::to_string(length);
    map += crlf({"1", keyword, label});
    std::string line = keyword;
    for (char& c : line) c = static_cast<char>(c - 'a' + 'A');
    line += " 3";
    std::string first_changed = line;
    first_changed.front() = 'Z';
    std::string last_changed = line;
    last_changed[length - 1] = '#';
    source.insert(source.end(), {line, first_changed, last_changed});
    target += crlf({label + " 3"});
  }
  map += crlf({"1", "holdafterbadconnect", "HoldAfterBadConnect"});
  source.push_back("HoldAfterBadConnect 3");
  target += crlf({"HoldAfterBadConnect 3"});

  PassWorld world;
  world.write_file("veskar.dat", map);
  std::string bytes;
  for (const std::string& line : source) bytes += line + "\r\n";
  world.write_file("BINKLEY.CFG", bytes);
  const PassOutcome outcome = world.run();
  EXPECT_EQ(outcome.failure, FailureCode::none);
  EXPECT_EQ(outcome.target, target);
  EXPECT_EQ(outcome.map_opens, static_cast<int>(source.size()));
}

struct PassCase {
  const char* name;
  std::optional<std::string> map;  // nullopt: no map file at all
  std::string source;
  FailureCode failure;
  std::string target;
  std::vector<std::string> shown;
  int map_opens;
};

TEST(ConversionPass, RunsAndFailuresOnRealFiles) {
  const PassCase cases[] = {
      {"whole run",
       crlf({"1", "address", "Address", "1", "sysop", "Sysop"}),
       crlf({"; my setup", "Address 2:332/100", "Baud 19200", "SYSOP Nobody"}),
       FailureCode::none,
       crlf({"Address 2:332/100", "Sysop Nobody"}),
       {"Address 2:332/100", "Baud 19200", "SYSOP Nobody"},
       3},
      {"a source keyword with a capital letter matches nothing",
       crlf({"1", "Baud", "Speed", "1", "BAUD", "Speed"}),
       crlf({"Baud 1", "BAUD 2", "baud 3"}),
       FailureCode::none,
       "",
       {"Baud 1", "BAUD 2", "baud 3"},
       3},
      {"a target keyword with a trailing blank",
       crlf({"1", "baud", "Speed "}),
       crlf({"BAUD 19200"}),
       FailureCode::none,
       crlf({"Speed  19200"}),
       {"BAUD 19200"},
       1},
      {"an empty source keyword matches every non-comment line, the empty one too",
       crlf({"1", "", "X="}),
       crlf({"Baud 1", ";comment", "", " ;not a comment"}),
       FailureCode::none,
       crlf({"X=Baud 1", "X=", "X= ;not a comment"}),
       {"Baud 1", "", " ;not a comment"},
       3},
      {"a keyword that begins with the lowest byte a line can hold matches every line",
       crlf({"1", "\x01x", "One", "1", "x", "Ex"}),
       crlf({"\x01X 1", "\x01x 2", "x 3", "\x01x 4"}),
       FailureCode::none,
       crlf({"One 1", "One 2", "Ex 3", "One 4"}),
       {"\x01X 1", "\x01x 2", "x 3", "\x01x 4"},
       4},
      {"two entries that both match write in map order",
       crlf({"1", "address", "Address", "1", "addr", "Aka"}),
       crlf({"Address 1:2/3"}),
       FailureCode::none,
       crlf({"Address 1:2/3", "Akaess 1:2/3"}),
       {"Address 1:2/3"},
       1},
      {"an empty source line is shown and matches no keyword",
       kBaudMap.data(),
       crlf({"", "Baud 1"}),
       FailureCode::none,
       crlf({"Speed 1"}),
       {"", "Baud 1"},
       2},
      {"comment lines only never open the missing map",
       std::nullopt,
       crlf({"; one", ";", ";Baud 19200"}),
       FailureCode::none,
       "",
       {},
       0},
      {"an empty source is a read past its end before anything is shown",
       kBaudMap.data(),
       "",
       FailureCode::input_past_end_of_file,
       "",
       {},
       0},
      {"a four-line map keeps the first entry's line, then reads past its end",
       crlf({"1", "baud", "Speed", "1"}),
       crlf({"Baud 1", "Baud 2"}),
       FailureCode::input_past_end_of_file,
       crlf({"Speed 1"}),
       {"Baud 1"},
       1},
      {"an empty line behind the last entry is a read past the end",
       crlf({"1", "baud", "Speed", ""}),
       crlf({"Baud 1"}),
       FailureCode::input_past_end_of_file,
       crlf({"Speed 1"}),
       {"Baud 1"},
       1},
      {"an empty map",
       "",
       crlf({"Baud 1"}),
       FailureCode::input_past_end_of_file,
       "",
       {"Baud 1"},
       1},
      {"a map with LF line ends and no CR is read by its LF lines",
       "1\nbaud\nSpeed\n",
       crlf({"Baud 1"}),
       FailureCode::none,
       crlf({"Speed 1"}),
       {"Baud 1"},
       1},
      {"a map with LF line ends and one CR is one line, the kind of its first entry",
       "1\nbaud\nSpeed\r\n",
       crlf({"Baud 1"}),
       FailureCode::input_past_end_of_file,
       "",
       {"Baud 1"},
       1},
      {"a source with LF line ends and no CR is read by its LF lines",
       kBaudMap.data(),
       "Baud 1\nBaud 2\n",
       FailureCode::none,
       crlf({"Speed 1", "Speed 2"}),
       {"Baud 1", "Baud 2"},
       2},
      {"a source with LF line ends and one CR is one line, its LF bytes kept",
       kBaudMap.data(),
       "Baud 1\nBaud 2\r\n",
       FailureCode::none,
       "Speed 1\nBaud 2\r\n",
       {"Baud 1", "Baud 2"},
       1},
      {"kinds other than 0 and 1 are read and ignored",
       crlf({"2", "baud", "Two", "1 ", "baud", "OneBlank", "", "baud", "Empty", " 1", "baud",
             "Lead", "1", "baud", "Speed"}),
       crlf({"Baud 1"}),
       FailureCode::none,
       crlf({"Speed 1"}),
       {"Baud 1"},
       1},
      {"the last entry may end at the end of the file or at the end-of-file mark",
       "1\r\nbaud\r\nSpeed\r\n\x1a\r\njunk behind the mark",
       "Baud 1\r\nBaud 2",
       FailureCode::none,
       crlf({"Speed 1", "Speed 2"}),
       {"Baud 1", "Baud 2"},
       2},
      {"a missing map fails at the first non-comment line, after it is shown",
       std::nullopt,
       crlf({"; first", "Baud 1", "Baud 2"}),
       FailureCode::file_not_found,
       "",
       {"Baud 1"},
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PassWorld world;
    if (c.map) world.write_file("veskar.dat", *c.map);
    world.write_file("BINKLEY.CFG", c.source);
    const PassOutcome outcome = world.run();
    EXPECT_EQ(outcome.failure, c.failure);
    EXPECT_EQ(outcome.target, c.target);
    EXPECT_EQ(outcome.shown, as_shown(c.shown));
    EXPECT_EQ(outcome.map_opens, c.map_opens);
  }
}

// The old contents of a target go at the normal end even when no line was written; a pass that
// fails before it writes a line leaves them.
TEST(ConversionPass, OldTargetContentsGoUnlessThePassFailsBeforeWriting) {
  struct Case {
    const char* name;
    std::string source;
    FailureCode failure;
    std::string target;
  };
  const Case cases[] = {
      {"normal end", crlf({"Bau"}), FailureCode::none, ""},
      {"failure before the first line", "", FailureCode::input_past_end_of_file,
       crlf({"old contents"})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PassWorld world;
    world.write_file("veskar.dat", kBaudMap);
    world.write_file("BINKLEY.CFG", c.source);
    world.write_file("MCMAIL1.CFG", crlf({"old contents"}));
    const PassOutcome outcome = world.run();
    EXPECT_EQ(outcome.failure, c.failure);
    EXPECT_EQ(outcome.target, c.target);
  }
}

// The map is not open while the target is opened, yet a target named as the map would empty it
// at the first flush: it is refused as the source is.
TEST(ConversionPass, TargetNamedAsTheSourceOrTheMapIsRefusedBeforeAnythingIsRead) {
  PassWorld world;
  world.write_file("veskar.dat", kBaudMap);
  const std::string source = crlf({"Baud 1"});
  world.write_file("BINKLEY.CFG", source);
  for (const std::string_view target :
       {"binkley.cfg", "BINKLEY.CFG", "./Binkley.Cfg", "veskar.dat", "VESKAR.DAT"}) {
    SCOPED_TRACE(target);
    const PassOutcome outcome = world.run("BINKLEY.CFG", target);
    EXPECT_EQ(outcome.failure, FailureCode::file_already_open);
    EXPECT_TRUE(outcome.shown.empty());
    EXPECT_EQ(outcome.map_opens, 0);
    EXPECT_EQ(world.read_file("BINKLEY.CFG"), source);
    EXPECT_EQ(world.read_file("veskar.dat"), std::string(kBaudMap));
  }
}

// The map is read for every line: a map edited while the pass runs (a user at the editor)
// counts from the next line on, whatever the edit, and a map removed fails at that line.
TEST(ConversionPass, ReadsTheMapAfreshForEveryLine) {
  // An entry behind 64 KB of entries that match nothing.
  std::string large;
  for (int entry = 0; large.size() <= 65536; ++entry) {
    large += crlf({"1", "nothing" + std::to_string(entry), "None"});
  }
  large += crlf({"1", "baud", "Large"});
  struct Case {
    const char* name;
    std::optional<std::string> second;  // the map from the second line on; nullopt: removed
    FailureCode failure;
    std::string target;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {"another size",
       crlf({"1", "baud", "Second"}),
       FailureCode::none,
       crlf({"First 1", "Second 2", "Second 3"}),
       {"Baud 1", "Baud 2", "Baud 3"}},
      {"one byte, the same size",
       crlf({"1", "baud", "FirsT"}),
       FailureCode::none,
       crlf({"First 1", "FirsT 2", "FirsT 3"}),
       {"Baud 1", "Baud 2", "Baud 3"}},
      {"a map over 64 KB",
       large,
       FailureCode::none,
       crlf({"First 1", "Large 2", "Large 3"}),
       {"Baud 1", "Baud 2", "Baud 3"}},
      {"removed",
       std::nullopt,
       FailureCode::file_not_found,
       crlf({"First 1"}),
       {"Baud 1", "Baud 2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PassWorld world;
    world.write_file("veskar.dat", crlf({"1", "baud", "First"}));
    world.write_file("BINKLEY.CFG", crlf({"Baud 1", "Baud 2", "Baud 3"}));
    world.on_map_open([&](int opens) {
      if (opens != 2) return;
      if (c.second) {
        world.write_file("veskar.dat", *c.second);
      } else {
        std::filesystem::remove(world.dir() / "veskar.dat");
      }
    });
    const PassOutcome outcome = world.run();
    EXPECT_EQ(outcome.failure, c.failure);
    EXPECT_EQ(outcome.target, c.target);
    EXPECT_EQ(outcome.shown, as_shown(c.shown));
  }
}

// From its second line on the pass finds the map's bytes as it left them and applies the
// entries it kept; here the map gets other bytes before every opening (an end-of-file mark and
// the count behind its last entry) that read as the same lines, so that every line reads the
// map afresh. Both must write the same and fail the same, at the same place. The entry whose
// lines hold NUL bytes, which the reading drops, is kept as a copy of its texts, not as their
// place among the map's bytes; the one whose keyword holds an LF and a CR keeps them.
TEST(ConversionPass, KeptEntriesWriteWhatFreshlyReadOnesWrite) {
  using namespace std::string_view_literals;
  const std::string map =
      crlf({"1", "address",   "Address", "1", "addr",        "Aka",   "0", "baud",     "Speed",
            "1", "",          "All=",    "2", "baud",        "Two",   "1", "Baud",     "Capital",
            "0", "port",      "Port",    "1", "address",     "Again", "1", "baudrate", "Rate ",
            "1", "\0nu\0l"sv, "N\0ul"sv, "1", "lf\n\r here", "Lf"}) +
      "1\r\nlast\r\nLast";
  struct Case {
    const char* name;
    std::string source;
    FailureCode failure;
    std::size_t failing_map_line;  // 0: none fails
  };
  // The entry that fails, by the map line it begins on: "port" stands behind the entry of kind
  // "2", which the kept map does not keep but counts.
  const Case cases[] = {
      {"every kind of line",
       crlf({"Address 1:2/3", "; comment", "", "BaudRate 9600", "ADDRESS 2:3/4", "Port 2",
             "Unknown x", "baud 38400 ; fast", "addr", "NUL 1", "lF\n\r here 2", "Last 3"}),
       FailureCode::none, 0},
      {"a numeric entry that overflows on a later line",
       crlf({"Address 1:2/3", "Port 1", "Baud 300", "Port 1E400", "Address never"}),
       FailureCode::overflow, 19},
      {"a numeric entry that is no number", crlf({"Port 1", "Baud 2", "Port 12.5%"}),
       FailureCode::type_mismatch, 19},
      {"an output line past the text limit",
       crlf({"Address 1", "Address 2", std::string(32765, 'a')}),
       FailureCode::illegal_function_call, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PassWorld kept;
    kept.write_file("veskar.dat", map);
    kept.write_file("BINKLEY.CFG", c.source);
    const PassOutcome with_kept = kept.run();
    PassWorld fresh;
    fresh.write_file("BINKLEY.CFG", c.source);
    fresh.on_map_open(
        [&](int opens) { fresh.write_file("veskar.dat", map + "\x1a" + std::to_string(opens)); });
    const PassOutcome read_fresh = fresh.run();
    EXPECT_EQ(with_kept.failure, c.failure);
    EXPECT_EQ(with_kept.failure, read_fresh.failure);
    EXPECT_EQ(with_kept.where, read_fresh.where);
    EXPECT_EQ(with_kept.target, read_fresh.target);
    EXPECT_EQ(with_kept.shown, read_fresh.shown);
    EXPECT_EQ(with_kept.map_opens, read_fresh.map_opens);
    EXPECT_NE(with_kept.target, "");
    for (const PassWorld* world : {&kept, &fresh}) {
      EXPECT_EQ(world->record().entry.map_line, c.failing_map_line);
      EXPECT_EQ(world->record().entry.code, c.failure);
    }
  }
}

TEST(ConversionPass, AnOutputLinePastTheTextLimitFailsAndKeepsTheLinesBefore) {
  PassWorld world;
  world.write_file("veskar.dat", crlf({"1", "", "XY"}));
  // The longest line that read a line returns; with the two-byte keyword it is one byte too long.
  const std::string longest(32766, 'a');
  world.write_file("BINKLEY.CFG", crlf({"Baud 1", longest, "Baud 2"}));
  const PassOutcome outcome = world.run();
  EXPECT_EQ(outcome.failure, FailureCode::illegal_function_call);
  EXPECT_EQ(outcome.target, crlf({"XYBaud 1"}));
}

// The lines the sysop must still carry over by hand: shown, and matched by no entry that writes.
TEST(ConversionPass, UnmatchedLinesAreKeptAsReadAndChangeNothingElse) {
  const std::string map =
      crlf({"1", "address", "Address", "0", "baud", "Speed", "2", "sysop", "X"});
  // A line that ends in a lone LF runs on into the next one, as read a line returns it.
  const std::string source = crlf({"; comment", "Address 1:2/3", "Sysop Me", "", "BAUD 9600",
                                   " Address 4", "Port\n1", "Port 2", "Hold\x1A"}) +
                             "Never read\r\n";
  PassWorld plain;
  plain.write_file("veskar.dat", map);
  plain.write_file("BINKLEY.CFG", source);
  const PassOutcome without = plain.run();

  PassWorld world;
  world.write_file("veskar.dat", map);
  world.write_file("BINKLEY.CFG", source);
  world.write_file("LEFT.TXT", "old contents of the list\r\n");
  const PassOutcome with = world.run("BINKLEY.CFG", "MCMAIL1.CFG", "LEFT.TXT");
  EXPECT_EQ(with.failure, FailureCode::none);
  EXPECT_EQ(world.read_file("LEFT.TXT"),
            crlf({"Sysop Me", "", " Address 4", "Port\n1\r\nPort 2", "Hold"}));
  EXPECT_EQ(with.target, crlf({"Address 1:2/3", "Speed 9600"}));
  EXPECT_EQ(with.target, without.target);
  EXPECT_EQ(with.shown, without.shown);
  EXPECT_EQ(with.map_opens, without.map_opens);
}

// The list is a third file written by the pass: the name rules and the guard of the target
// apply to it, against the source and the target both. Both are checked before either is opened,
// so a refusal of either leaves an old target as it was and makes no list.
TEST(ConversionPass, UnmatchedFileIsRefusedAsATargetWouldBe) {
  struct Case {
    std::string_view unmatched;
    std::string_view target;
    FailureCode failure;
  };
  const Case cases[] = {
      {"binkley.cfg", "MCMAIL1.CFG", FailureCode::file_already_open},
      {"./BinKley.cfg", "MCMAIL1.CFG", FailureCode::file_already_open},
      {"LEFT.TXT", "left.txt", FailureCode::file_already_open},
      {"LEFT.TXT", "binkley.cfg", FailureCode::file_already_open},
      {"unmatched.txt", "MCMAIL1.CFG", FailureCode::bad_file_name},
      {"NODIR\\LEFT.TXT", "MCMAIL1.CFG", FailureCode::path_not_found},
      {"", "MCMAIL1.CFG", FailureCode::bad_file_name_or_number},
  };
  const std::string source = crlf({"Baud 1"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unmatched);
    PassWorld world;
    world.write_file("veskar.dat", kBaudMap);
    world.write_file("BINKLEY.CFG", source);
    world.write_file("MCMAIL1.CFG", "old target\r\n");
    const PassOutcome outcome = world.run("BINKLEY.CFG", c.target, c.unmatched);
    EXPECT_EQ(outcome.failure, c.failure);
    EXPECT_TRUE(outcome.shown.empty());
    EXPECT_EQ(world.read_file("BINKLEY.CFG"), source);
    EXPECT_EQ(world.read_file("MCMAIL1.CFG"), "old target\r\n");
    EXPECT_FALSE(world.read_file("LEFT.TXT").has_value());
  }
}

}  // namespace
}  // namespace veskar::testing
