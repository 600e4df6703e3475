#include "converter/match.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "lifecycle/failure.hpp"

namespace veskar::converter {
namespace {

struct MatchCase {
  std::string_view line;
  std::string_view keyword;
  bool matches;
};

TEST(KeywordMatch, LowersOnlyCapitalsOfTheLineAndComparesTheWholeKeyword) {
  using namespace std::string_view_literals;
  const MatchCase cases[] = {
      {"BAUD 19200", "baud", true},
      {"Baud 19200", "baud", true},
      {"BaudRate 9600", "baud", true},  // no word boundary
      {"Baud", "baud", true},
      {"Bau", "baud", false},  // shorter than the keyword
      {" Baud 19200", "baud", false},
      {"Baud 19200", "Baud", false},  // the keyword is never lowered
      {"BAUD 19200", "BAUD", false},
      {"", "", true},  // an empty keyword matches every line
      {"anything", "", true},
      {"", "a", false},
      {"Sysop Nobody", "sysop ", true},  // a trailing blank must follow in the line
      {"SysopNDX x", "sysop ", false},
      // The bytes around A..Z stay: '@' (0x40) is not '`' (0x60), '[' (0x5B) is not '{' (0x7B).
      {"@x", "`x", false},
      {"[x", "{x", false},
      {"Zx", "zx", true},
      // Code page 437 accented capitals are not lowered: 0x80 (C cedilla) is not 0x87.
      {"\x80z", "\x87z", false},
      {"\x80z", "\x80z", true},
      {"A\0B"sv, "a\0b"sv, true},
      {"ABC", "abcd", false},
      // Keywords of eight bytes and more are compared a word at a time: the same rules hold in
      // every byte of the word and in the bytes behind it.
      {"KEYWORD100 x", "keyword100 ", true},
      {"KnownInbound C:\\IN", "knowninbound", true},
      {"keywordsX", "keywordsx", true},
      {"keywordsx", "keywordsX", false},
      {"keyword@1", "keyword`1", false},
      {"KEYWORD[", "keyword{", false},
      {"\x80"
       "EYWORDS",
       "\x87"
       "eywords",
       false},
      {"MyListFlags CM", "mylistflags", true},
      {"MyListFlag", "mylistflags", false},
      {"MYLISTFLAGZ", "mylistflags", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "line \"" << c.line << "\" keyword \"" << c.keyword << '"');
    EXPECT_EQ(keyword_matches(c.line, c.keyword), c.matches);
  }
}

// The bytes of a keyword are compared in blocks; at every length on and around a block boundary
// each byte still counts, the first and the last too. Binkley has keywords of 19 bytes.
TEST(KeywordMatch, EveryByteCountsAtEveryLength) {
  const std::string letters = "holdafterbadconnectrecentactivitylines-1200";
  for (std::size_t length = 1; length <= 40; ++length) {
    SCOPED_TRACE(length);
    const std::string keyword = letters.substr(0, length);
    std::string line = keyword + " 3";
    for (char& c : line) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    EXPECT_TRUE(keyword_matches(line, keyword));
    EXPECT_TRUE(keyword_matches(line.substr(0, length), keyword));
    EXPECT_FALSE(keyword_matches(line.substr(0, length - 1), keyword));
    for (const std::size_t at : {std::size_t{0}, length / 2, length - 1}) {
      SCOPED_TRACE(at);
      for (const char other : {'#', static_cast<char>(line[at] ^ 0x80)}) {
        std::string changed = line;
        changed[at] = other;
        EXPECT_FALSE(keyword_matches(changed, keyword));
      }
      std::string capital_in_keyword = keyword;
      capital_in_keyword[at] = line[at];
      EXPECT_EQ(keyword_matches(line, capital_in_keyword), line[at] < 'A' || line[at] > 'Z');
    }
  }
}

TEST(JoinOutput, PutsNothingBetweenKeywordAndTail) {
  std::string output = "old contents";
  join_output(output, "Speed ", " 19200");
  EXPECT_EQ(output, "Speed  19200");
  join_output(output, "", "");
  EXPECT_EQ(output, "");
}

TEST(JoinOutput, RaisesFailure5OnlyPastTheTextLimit) {
  const std::string keyword(100, 'k');
  std::string output;
  join_output(output, keyword, std::string(kMaxTextLength - keyword.size(), 't'));
  EXPECT_EQ(output.size(), kMaxTextLength);

  output = "kept";
  try {
    join_output(output, keyword, std::string(kMaxTextLength - keyword.size() + 1, 't'));
    FAIL() << "a 32768-byte line was built";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.code(), FailureCode::illegal_function_call);
  }
  EXPECT_EQ(output, "kept");
}

}  // namespace
}  // namespace veskar::converter
