// Numeric entries: the number text that stands for the rest of a line, and whole output lines
// and failures through the conversion pass on real files.
#include "converter/numeric_entry.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "converter/pass_world.hpp"
#include "lifecycle/failure.hpp"
#include "support/failure_of.hpp"
#include "support/number_lines.hpp"

namespace veskar::testing {
namespace {

TEST(NumberText, RestOfTheLineToNumberText) {
  for (const NumberLine& c : kNumberLines) {
    SCOPED_TRACE(c.rest);
    char buffer[numtext::kLongestNumberText];
    EXPECT_EQ(converter::number_text(c.rest, buffer), c.text);
  }
}

TEST(NumberText, RefusedRestsRaiseTheReadersFailure) {
  char buffer[numtext::kLongestNumberText];
  EXPECT_EQ(failure_of([&] { converter::number_text(" 1E400", buffer); }), FailureCode::overflow);
  EXPECT_EQ(failure_of([&] { converter::number_text(" 12.5%", buffer); }),
            FailureCode::type_mismatch);
}

constexpr std::string_view kNumericBaudMap = "0\r\nbaud\r\nSpeed\r\n";

TEST(NumericEntry, WholeOutputLinesBaudToSpeed) {
  struct Case {
    std::string_view line;
    std::string_view output;
  };
  const Case cases[] = {
      {"Baud 38400", "Speed 38400"},
      {"BAUD   19200 ; fast modem", "Speed 19200"},
      {"baud 9600\t; fast modem", "Speed 9600"},
      {"Baud", "Speed 0"},
      {"BaudRate 9600", "Speed 0"},
      {"Baud -5", "Speed-5"},
      {"Baud 2:332/100", "Speed 2"},
      {"Baud 2400 9600", "Speed 24009600"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    PassWorld world;
    world.write_file("veskar.dat", kNumericBaudMap);
    world.write_file("BINKLEY.CFG", crlf({c.line}));
    const PassOutcome outcome = world.run();
    EXPECT_EQ(outcome.failure, FailureCode::none);
    EXPECT_EQ(outcome.target, crlf({c.output}));
  }
}

TEST(NumericEntry, ReaderFailuresEndThePassAndKeepTheLinesBefore) {
  struct Case {
    std::string_view line;
    FailureCode failure;
  };
  const Case cases[] = {
      {"Baud 1E400", FailureCode::overflow},
      {"Baud 12.5%", FailureCode::type_mismatch},
      // 2^32: its ninth digit does not fit in 32 bits, so the number is in no integer form.
      {"Baud &H100000000%", FailureCode::type_mismatch},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    PassWorld world;
    // The text entry ahead of the numeric one shows that the failing line's earlier entries
    // were written and only the numeric line is missing.
    world.write_file("veskar.dat", crlf({"1", "baud", "Text", "0", "baud", "Speed"}));
    world.write_file("BINKLEY.CFG", crlf({"Baud 38400", c.line, "Baud 1"}));
    const PassOutcome outcome = world.run();
    EXPECT_EQ(outcome.failure, c.failure);
    const std::string text_line = "Text" + std::string(c.line.substr(4));
    EXPECT_EQ(outcome.target, crlf({"Text 38400", "Speed 38400", text_line}));
    EXPECT_EQ(outcome.shown, as_shown({"Baud 38400", std::string(c.line)}));
  }
}

TEST(NumericEntry, SharesTheKeywordWithATextEntryAndKeepsTrailingBlanks) {
  PassWorld world;
  world.write_file("veskar.dat",
                   crlf({"0", "baud", "Speed ", "1", "baud", "Rate", "0", "baud", "Neg "}));
  world.write_file("BINKLEY.CFG", crlf({"Baud 38400 ; fast", "Baud -2"}));
  const PassOutcome outcome = world.run();
  EXPECT_EQ(outcome.failure, FailureCode::none);
  EXPECT_EQ(outcome.target, crlf({"Speed  38400", "Rate 38400 ; fast", "Neg  38400", "Speed -2",
                                  "Rate -2", "Neg -2"}));
}

TEST(NumericEntry, AnOutputLinePastTheTextLimitIsNotWritten) {
  PassWorld world;
  // 32766 keyword bytes and the two of " 1" make one byte too many.
  const std::string keyword(32766, 'K');
  world.write_file("veskar.dat", crlf({"1", "baud", "Text", "0", "baud", keyword}));
  world.write_file("BINKLEY.CFG", crlf({"Baud 1"}));
  const PassOutcome outcome = world.run();
  EXPECT_EQ(outcome.failure, FailureCode::illegal_function_call);
  EXPECT_EQ(outcome.target, crlf({"Text 1"}));
}

}  // namespace
}  // namespace veskar::testing
