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

// The keywords of a map, by entry number.
class Keywords final : public KeywordSource {
 public:
  std::string_view keyword(std::uint32_t entry) const override { return all[entry]; }
  std::vector<std::string> all;
};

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
  Keywords keywords;
  keywords.all = {"address", "addr",   "",      "baud", "Baud", "address",
                  "a",       "sysop ", "\x80z", "[x",   "ad"};
  KeywordIndex index(keywords);
  for (std::uint32_t entry = 0; entry < keywords.all.size(); ++entry) index.add(entry);
  std::vector<std::uint32_t> found;
  for (const std::string_view line : {"Address 1:2/3", "ADDR", "BaudRate 9600", "", "Sysop Nobody",
                                      "SysopNDX", "\x80z", "\x80Z", "{x", "[X", "a", "zzz"}) {
    SCOPED_TRACE(line);
    index.find(line, found);
    EXPECT_EQ(found, matching_one_by_one(keywords.all, line));
  }
}

// Keywords that share their first eight or sixteen bytes, a count behind a name say, are told
// apart behind what they share; a shorter one that sorts before them and does not begin the line
// is no match.
TEST(KeywordIndex, KeywordsThatShareALongStartAreToldApart) {
  using namespace std::literals;
  struct Map {
    std::vector<std::string> keywords;
    std::vector<std::string_view> lines;
  };
  std::vector<Map> maps = {
      {{"aa", "abcdefghx", "abcdefghy"}, {"ABCDEFGHA", "ABCDEFGHX 1", "abcdefghz", "AAB"}},
      {{"abcdefghijklmnopq", "abcdefghijklmnopr", "abcdefgh", "abcdefghijklmnop",
        "abcdefghijklmnopqrstuvwxyz0", "abcdefghijklmnoa"},
       {"ABCDEFGHIJKLMNOPQ", "ABCDEFGHIJKLMNOPA", "ABCDEFGHIJKLMNOPZ", "ABCDEFGHIJKLMNOP",
        "abcdefgh", "abcdefg", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0", "ABCDEFGHIJKLMNOPQRSTUVWXYZ",
        "ABCDEFGHIJKLMNOA", "ABCDEFGHIJKLMNO"}},
      // NULs read as the zeros that fill a short keyword's number, beside the empty keyword.
      {{"", "\0"s, "\0\0"s, "\0\0\0\0\0\0\0\0\0"s, "a"},
       {"\0\0"sv, "\0"sv, "", "\0a"sv, "A", "\0\0\0\0\0\0\0\0\0\0"sv}},
  };
  // Numbered keywords, more than are sorted by comparing them: put in order byte by byte through
  // their common start, then by the counts behind it.
  Map numbered{{},
               {"KEYWORD123 x", "Keyword5", "keyword60", "KEYWORD9999", "KEYWORD", "KEYWORDS",
                "K12", "k299x", "K3000"}};
  for (int count = 0; count < 300; ++count) {
    numbered.keywords.push_back("keyword" + std::to_string(count));
    numbered.keywords.push_back("k" + std::to_string(count));
  }
  maps.push_back(numbered);
  for (const Map& map : maps) {
    Keywords keywords;
    keywords.all = map.keywords;
    KeywordIndex index(keywords);
    for (std::uint32_t entry = 0; entry < keywords.all.size(); ++entry) index.add(entry);
    std::vector<std::uint32_t> found;
    for (const std::string_view line : map.lines) {
      SCOPED_TRACE(line);
      index.find(line, found);
      EXPECT_EQ(found, matching_one_by_one(keywords.all, line));
    }
  }
}

// The keywords are put in order at the first search; entries added after it count as well.
TEST(KeywordIndex, EntriesAddedAfterASearchAreFound) {
  Keywords keywords;
  keywords.all = {"baud", "address", "baud", "addr", ""};
  KeywordIndex index(keywords);
  std::vector<std::uint32_t> found;
  for (std::uint32_t entry = 0; entry < 2; ++entry) index.add(entry);
  index.find("Baud 9600", found);
  EXPECT_EQ(found, (std::vector<std::uint32_t>{0}));
  for (std::uint32_t entry = 2; entry < keywords.all.size(); ++entry) index.add(entry);
  index.find("Baud 9600", found);
  EXPECT_EQ(found, (std::vector<std::uint32_t>{0, 2, 4}));
  index.find("Address 1:2/3", found);
  EXPECT_EQ(found, (std::vector<std::uint32_t>{1, 3, 4}));
}

// Random keywords and lines over a small alphabet, so that prefixes, repeats, capitals and
// bytes beside A to Z meet often. The long keywords often share all of their first sixteen bytes
// and more; they hold no capital (a long one with a capital would match nothing), and each is
// often the start of another with more behind it. The many keywords of the last maps are put in
// order byte by byte, over several rounds, before the small parts are sorted.
TEST(KeywordIndex, AgreesWithTheMatchTestOnRandomMaps) {
  constexpr std::string_view kAlphabet = std::string_view(
      "ab@[`{ \x80\x87\x01\x00"
      "AB",
      13);
  std::mt19937 random(20261222);
  auto text = [&](std::size_t longest, bool capitals) {
    std::string bytes(random() % (longest + 1), ' ');
    for (char& c : bytes) c = kAlphabet[random() % (kAlphabet.size() - (capitals ? 0 : 2))];
    return bytes;
  };
  struct Maps {
    const char* name;
    std::size_t keyword_longest;
    bool capitals;
    std::size_t line_longest, keywords_at_most;
  };
  const Maps kinds[] = {
      {"short", 6, true, 9, 300}, {"long", 100, false, 100, 60}, {"many", 12, false, 16, 3000}};
  Keywords keywords;
  KeywordIndex index(keywords);
  std::vector<std::uint32_t> found;
  for (const Maps& kind : kinds) {
    SCOPED_TRACE(kind.name);
    for (int map = 0; map < 50; ++map) {
      keywords.all.resize(random() % (kind.keywords_at_most + 1));
      index.clear();
      for (std::uint32_t entry = 0; entry < keywords.all.size(); ++entry) {
        std::string& keyword = keywords.all[entry];
        if (entry > 0 && random() % 2 == 0) keyword = keywords.all[random() % entry];
        keyword += text(kind.keyword_longest, kind.capitals);
        index.add(entry);
      }
      for (int line = 0; line < 200; ++line) {
        std::string source = text(kind.line_longest, true);
        // Every other line a keyword, some of its letters capitals, and more.
        if (!keywords.all.empty() && line % 2 == 0) {
          std::string start = keywords.all[random() % keywords.all.size()];
          for (char& c : start) {
            if (c >= 'a' && c <= 'z' && random() % 2 == 0) c = static_cast<char>(c - 'a' + 'A');
          }
          source = start + source;
        }
        index.find(source, found);
        ASSERT_EQ(found, matching_one_by_one(keywords.all, source))
            << "map " << map << ", " << source;
      }
    }
  }
}

}  // namespace
}  // namespace veskar::converter
