#include "converter/keyword_index.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "converter/match.hpp"

namespace veskar::converter {
namespace {

// What the index must find: every entry, in map order, whose keyword the match test accepts.
std::vector<std::uint32_t> matching_one_by_one(const std::vector<std::string>& keywords,
                                               std::string_view line) {
  std::vector<std::uint32_t> found;
  for (std::uint32_t entry = 0; entry < keywords.size(); ++entry) {
    if (keyword_matches(line, keywords[entry])) found.push_back(entry);
  }
  return found;
}

TEST(KeywordIndex, FindsWhatTheMatchTestFindsInMapOrder) {
  const std::vector<std::string> keywords = {
      "address", "addr", "", "baud", "Baud", "address", "a", "sysop ", "\x80z", "[x", "ad"};
  KeywordIndex index;
  for (std::uint32_t entry = 0; entry < keywords.size(); ++entry) index.add(keywords[entry], entry);
  std::vector<std::uint32_t> found;
  for (const std::string_view line : {"Address 1:2/3", "ADDR", "BaudRate 9600", "", "Sysop Nobody",
                                      "SysopNDX", "\x80z", "\x80Z", "{x", "[X", "a", "zzz"}) {
    SCOPED_TRACE(line);
    index.find(line, found);
    EXPECT_EQ(found, matching_one_by_one(keywords, line));
  }
}

// Random keywords and lines over a small alphabet, so that prefixes, repeats, capitals and
// bytes beside A to Z meet often; the edge table grows several times on the way.
TEST(KeywordIndex, AgreesWithTheMatchTestOnRandomMaps) {
  constexpr std::string_view kAlphabet = "abAB@[`{ \x80\x87";
  std::mt19937 random(20261222);
  auto text = [&](std::size_t longest) {
    std::string bytes(random() % (longest + 1), ' ');
    for (char& c : bytes) c = kAlphabet[random() % kAlphabet.size()];
    return bytes;
  };
  KeywordIndex index;
  std::vector<std::uint32_t> found;
  for (int map = 0; map < 50; ++map) {
    std::vector<std::string> keywords(random() % 300);
    index.clear();
    for (std::uint32_t entry = 0; entry < keywords.size(); ++entry) {
      keywords[entry] = text(6);
      index.add(keywords[entry], entry);
    }
    for (int line = 0; line < 200; ++line) {
      const std::string source = text(9);
      index.find(source, found);
      ASSERT_EQ(found, matching_one_by_one(keywords, source)) << "map " << map << ", " << source;
    }
  }
}

}  // namespace
}  // namespace veskar::converter
