// The check of a configuration as data: the findings with their file, line and failure, and the
// forecast, as a caller other than the command line (the page) takes them. What each finding
// says, and that its prediction is what the real run does, the whole-program test covers.
#include "explain/check.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "explain/check_report.hpp"
#include "platform/host_files.hpp"
#include "support/forwarding_host_files.hpp"
#include "support/scratch_directory.hpp"
#include "textfile/file_table.hpp"

namespace veskar::explain {
namespace {

TEST(ConfigurationCheck, FindingsAndForecastAreData) {
  testing::ScratchDirectory scratch("veskar-check-");
  scratch.write("veskar.dat", "1 \r\naddress\r\nAddress\r\n0\r\nport\r\nPort\r\n");
  scratch.write("Binkley.Cfg", "; node\r\nPort %PORT%\r\nBaud 9600\r\n");
  const auto host = platform::open_host_files();
  textfile::FileTable files(*host, {});

  const CheckResult result = check_configuration(files, *host, "BINKLEY.CFG");
  // Named as the host names it, for the editor: as typed where the host finds names without
  // regard to case itself.
  const std::string source =
      std::filesystem::exists(scratch.dir() / "BINKLEY.CFG") ? "BINKLEY.CFG" : "Binkley.Cfg";

  ASSERT_EQ(result.findings.size(), 2u);
  const Finding& kind = result.findings[0];
  EXPECT_EQ(kind.kind, FindingKind::kind_not_0_or_1);
  EXPECT_EQ(kind.file, "veskar.dat");
  EXPECT_EQ(kind.line, 1u);
  EXPECT_EQ(kind.failure, FailureCode::none);
  const Finding& number = result.findings[1];
  EXPECT_EQ(number.kind, FindingKind::entry_fails);
  EXPECT_EQ(number.file, source);
  EXPECT_EQ(number.line, 2u);
  EXPECT_EQ(number.failure, FailureCode::type_mismatch);

  EXPECT_EQ(result.entries, 2u);
  EXPECT_EQ(result.source_file, source);
  const Forecast& forecast = result.forecast;
  EXPECT_TRUE(forecast.source_read);
  EXPECT_EQ(forecast.shown, 2u);
  EXPECT_EQ(forecast.carried, 1u);
  EXPECT_EQ(forecast.unmatched, 1u);
  EXPECT_EQ(forecast.failure, FailureCode::type_mismatch);
  EXPECT_EQ(forecast.failure_line, 2u);
  EXPECT_EQ(forecast.shown_before_failure, 1u);

  EXPECT_EQ(finding_line(kind),
            "veskar.dat:1: the kind \"1 \" is neither \"0\" nor \"1\": the entry (lines 1 to 3) "
            "is read and does nothing; write 0 or 1 alone on the line\n");
  EXPECT_EQ(summary_line(result),
            "veskar: 2 findings in veskar.dat (2 entries) and " + source +
                " (2 lines shown: 1 carried, 1 that no entry takes, which --unmatched lists); the "
                "conversion will stop with \"Type mismatch\" at " +
                source + ":2, after 1 line shown\n");
  EXPECT_EQ(check_report(result), finding_line(kind) + finding_line(number) + summary_line(result));
}

// The map alone, and nothing to find in it.
TEST(ConfigurationCheck, ACleanMapAlone) {
  testing::ScratchDirectory scratch("veskar-check-");
  scratch.write("veskar.dat", "1\r\naddress\r\nAddress\r\n");
  const auto host = platform::open_host_files();
  textfile::FileTable files(*host, {});
  const CheckResult result = check_configuration(files, *host, std::nullopt);
  EXPECT_TRUE(result.findings.empty());
  EXPECT_EQ(result.source_file, std::nullopt);
  EXPECT_EQ(check_report(result), "veskar: no findings in veskar.dat (1 entry)\n");
}

// A name the DOS rules refuse comes with the name it could take, for a caller to offer it.
TEST(ConfigurationCheck, ARefusedNameComesWithTheNameItCouldTake) {
  testing::ScratchDirectory scratch("veskar-check-");
  scratch.write("veskar.dat", "1\r\naddress\r\nAddress\r\n");
  const auto host = platform::open_host_files();
  textfile::FileTable files(*host, {});
  struct Case {
    const char* typed;
    std::optional<std::string> could_take;
  };
  for (const Case& name : {Case{"research-BINKLEY.CFG", "research.CFG"},
                           Case{"BINKLEY.CFG.bak", "BINKLEY.bak"}, Case{"X:BINKLEY.CFG", {}}}) {
    const CheckResult result = check_configuration(files, *host, name.typed);
    ASSERT_EQ(result.findings.size(), 1u) << name.typed;
    EXPECT_EQ(result.findings[0].kind, FindingKind::source_not_opened) << name.typed;
    EXPECT_EQ(result.findings[0].name_it_could_take, name.could_take) << name.typed;
  }
  // A name the rules take, and no file under it: there is nothing to rename to.
  const CheckResult missing = check_configuration(files, *host, "NOSUCH.CFG");
  ASSERT_EQ(missing.findings.size(), 1u);
  EXPECT_EQ(missing.findings[0].name_it_could_take, std::nullopt);
}

// A finding says whether it has a line as its kind says: one about a whole file prints none.
// The kinds' names are what the page knows them by, one each.
TEST(ConfigurationCheck, AFindingAboutAWholeFileNamesNoLine) {
  std::set<std::string_view> names;
  for (const FindingKindName& kind : kFindingKinds) {
    EXPECT_TRUE(names.insert(kind.name).second) << kind.name;
    const Finding finding{kind.kind, "F.CFG", 3, "said", FailureCode::none, std::nullopt};
    EXPECT_EQ(finding_line(finding), kind.has_line ? "F.CFG:3: said\n" : "F.CFG: said\n")
        << kind.name;
  }
  testing::ScratchDirectory scratch("veskar-check-");
  const auto host = platform::open_host_files();
  textfile::FileTable files(*host, {});
  const CheckResult result = check_configuration(files, *host, "NOSUCH.CFG");
  ASSERT_EQ(result.findings.size(), 2u);
  EXPECT_EQ(result.findings[0].kind, FindingKind::map_not_opened);
  EXPECT_FALSE(result.findings[0].has_line());
  EXPECT_TRUE(check_report(result).starts_with("veskar.dat: the conversion stops with"));
  EXPECT_EQ(result.findings[1].kind, FindingKind::source_not_opened);
  EXPECT_TRUE(finding_line(result.findings[1]).starts_with("NOSUCH.CFG: the conversion stops"));
}

// The entries that stand twice and the keywords that begin others, found by sorting, against the
// plain reading of the rules on random maps: each entry with each. Keywords of a few letters from
// a small alphabet share their starts often; some hold a capital, some end in a blank.
TEST(ConfigurationCheck, TwiceAndBeginningOthersAsEachWithEach) {
  struct Entry {
    std::string kind, keyword, target;
  };
  // (finding's kind, its line, the line it names, how many more it counts)
  using Said = std::tuple<FindingKind, std::size_t, std::size_t, std::size_t>;
  const auto matches = [](const Entry& e) {
    return e.kind != "2" && std::none_of(e.keyword.begin(), e.keyword.end(),
                                         [](char c) { return c >= 'A' && c <= 'Z'; });
  };
  const auto reference = [&](const std::vector<Entry>& map) {
    std::vector<Said> said;
    for (std::size_t i = 0; i < map.size(); ++i) {
      if (!matches(map[i])) continue;
      for (std::size_t j = 0; j < i; ++j) {
        if (matches(map[j]) && map[j].kind == map[i].kind && map[j].keyword == map[i].keyword &&
            map[j].target == map[i].target) {
          said.emplace_back(FindingKind::entry_twice, 3 * i + 1, 3 * j + 1, 0);
          break;
        }
      }
      const std::string& key = map[i].keyword;
      if (key.empty() || key.back() == ' ') continue;
      std::optional<std::size_t> first;
      std::size_t begun = 0;
      for (std::size_t j = 0; j < map.size(); ++j) {
        const std::string& other = map[j].keyword;
        if (!matches(map[j]) || other == key || !other.starts_with(key)) continue;
        ++begun;
        if (!first || std::tie(other, j) < std::tie(map[*first].keyword, *first)) first = j;
      }
      if (first)
        said.emplace_back(FindingKind::keyword_begins_another, 3 * i + 2, 3 * *first + 1,
                          begun - 1);
    }
    std::sort(said.begin(), said.end(),
              [](const Said& a, const Said& b) { return std::get<1>(a) < std::get<1>(b); });
    return said;
  };
  const std::regex twice("stands at line (\\d+) too");
  const std::regex begins("of the entry at line (\\d+)(?: \\(and (\\d+) more\\))? with no blank");

  testing::ScratchDirectory scratch("veskar-check-");
  const auto host = platform::open_host_files();
  textfile::FileTable files(*host, {});
  std::mt19937 random(32);
  for (int round = 0; round < 300; ++round) {
    std::vector<Entry> map(1 + random() % 30);
    std::string bytes;
    for (Entry& entry : map) {
      entry.kind = std::string(1, "0112"[random() % 4]);
      for (std::size_t n = random() % 4; n > 0; --n) entry.keyword += "aab A"[random() % 5];
      entry.target = std::string(1, "XY"[random() % 2]);
      bytes += entry.kind + "\r\n" + entry.keyword + "\r\n" + entry.target + "\r\n";
    }
    testing::write_host_file(scratch.dir() / "veskar.dat", bytes);
    std::vector<Said> found;
    for (const Finding& finding : check_configuration(files, *host, std::nullopt).findings) {
      std::smatch got;
      if (finding.kind == FindingKind::entry_twice) {
        ASSERT_TRUE(std::regex_search(finding.message, got, twice)) << finding.message;
        found.emplace_back(finding.kind, finding.line, std::stoul(got[1]), 0);
      } else if (finding.kind == FindingKind::keyword_begins_another) {
        ASSERT_TRUE(std::regex_search(finding.message, got, begins)) << finding.message;
        found.emplace_back(finding.kind, finding.line, std::stoul(got[1]),
                           got[2].matched ? std::stoul(got[2]) : 0);
      }
    }
    ASSERT_EQ(found, reference(map)) << bytes;
  }
}

// What the check leaves unread, or stops reading, is said at the file, with no line, and it
// forecasts nothing it did not read: a read that would wait, a file larger than it reads, one
// whose size said less than it gives, and a map too large to keep, read again for every line
// until the check has read enough. Limits of a few thousand bytes stand for the real ones.
TEST(ConfigurationCheck, WhatItLeavesUnreadIsSaidAtTheFile) {
  // Reads of the file named `waits` would wait; `told` is told to be of the size `size`.
  class Host final : public testing::ForwardingHostFiles {
   public:
    std::string waits;
    std::string told;
    std::uint64_t size = 0;

    platform::HostOpen open_existing(const std::string& path,
                                     platform::HostAccess access) override {
      EXPECT_EQ(access, platform::HostAccess::look) << path;
      platform::HostOpen opened = ForwardingHostFiles::open_existing(path, access);
      if (path.ends_with("/" + waits)) waiting_ = opened.handle;
      if (path.ends_with("/" + told)) told_ = opened.handle;
      return opened;
    }
    platform::HostTransfer read(HostHandle handle, std::span<std::uint8_t> into) override {
      if (handle == waiting_) return {platform::HostError::would_wait, 0};
      return ForwardingHostFiles::read(handle, into);
    }
    platform::HostDeviceInfo device_info(HostHandle handle) override {
      platform::HostDeviceInfo info = ForwardingHostFiles::device_info(handle);
      if (handle == told_) info.size = size;
      return info;
    }

   private:
    HostHandle waiting_;
    HostHandle told_;
  };
  struct Case {
    const char* name;
    std::string map;
    std::string source;
    std::string waits;  // the file whose reads would wait
    std::string told;   // the file whose size is told as `size`
    std::uint64_t size;
    std::uint64_t most_of_a_file;
    FindingKind kind;
    const char* file;
    const char* summary_tail;
  };
  const std::string map = "1\r\naddress\r\nAddress\r\n";
  std::string lines;
  for (int i = 0; i < 400; ++i) lines += "Address " + std::to_string(i) + "\r\n";
  std::string ports = map;
  for (int i = 0; i < 20; ++i) ports += "1\r\nport" + std::to_string(i) + " \r\nPort\r\n";
  const Case cases[] = {
      {"a source whose read would wait", map, lines, "SRC.CFG", "", 0, 6000,
       FindingKind::would_wait, "SRC.CFG", "and SRC.CFG (not read to its end)\n"},
      {"a map whose read would wait", map, lines, "veskar.dat", "", 0, 6000,
       FindingKind::would_wait, "veskar.dat", "and SRC.CFG (not read, as veskar.dat is not)\n"},
      {"a source larger than is read", map, lines + lines, "", "", 0, 6000,
       FindingKind::not_read_to_end, "SRC.CFG", "and SRC.CFG (not read)\n"},
      {"a map larger than is read", map + map + map, "Address 1\r\n", "", "", 0, 60,
       FindingKind::not_read_to_end, "veskar.dat",
       "and SRC.CFG (not read, as veskar.dat is not)\n"},
      {"a source that gives more than it told", map, lines + lines, "", "SRC.CFG", 1, 6000,
       FindingKind::not_read_to_end, "SRC.CFG", "and SRC.CFG (not read to its end)\n"},
      // Told above the most that is read whole, the map is read line by line and not kept.
      {"a map not kept, read for every line", ports, lines, "", "veskar.dat", 20 << 20, 40 << 20,
       FindingKind::not_read_to_end, "veskar.dat", "and SRC.CFG (not read to its end)\n"},
  };
  testing::ScratchDirectory scratch("veskar-check-");
  for (const Case& c : cases) {
    testing::write_host_file(scratch.dir() / "veskar.dat", c.map);
    testing::write_host_file(scratch.dir() / "SRC.CFG", c.source);
    Host host;
    host.waits = c.waits;
    host.told = c.told;
    host.size = c.size;
    CheckReads reads(host, c.most_of_a_file, 20000);
    const CheckResult result = check_configuration(reads, "SRC.CFG");
    ASSERT_EQ(result.findings.size(), 1u) << c.name << "\n" << check_report(result);
    const Finding& unread = result.findings[0];
    EXPECT_EQ(unread.kind, c.kind) << c.name;
    EXPECT_EQ(unread.file, c.file) << c.name;
    EXPECT_FALSE(unread.has_line()) << c.name;
    EXPECT_FALSE(result.forecast.source_read) << c.name;
    EXPECT_EQ(result.forecast.failure, FailureCode::none) << c.name;
    EXPECT_TRUE(summary_line(result).ends_with(c.summary_tail))
        << c.name << ": " << summary_line(result);
  }
}

// A map whose reading fails is read once for the entries before the failure, not again for
// every line: with the check's limit in all below what reading it for every line would take,
// the forecast still comes to the source's end, with what each line's reading gives.
TEST(ConfigurationCheck, AFailingMapIsNotReadForEveryLine) {
  testing::ScratchDirectory scratch("veskar-check-");
  std::string map;
  for (int i = 0; i < 20; ++i) map += "1\r\nport" + std::to_string(i) + "\r\nPort\r\n";
  map += "0\r\naddress\r\nAddress\r\n1\r\n";
  std::string lines;
  for (int i = 0; i < 400; ++i) lines += "Port" + std::to_string(i % 30) + " 1\r\n";
  lines += "Address %X%\r\n";
  testing::write_host_file(scratch.dir() / "veskar.dat", map);
  testing::write_host_file(scratch.dir() / "SRC.CFG", lines);
  const auto host = platform::open_host_files();
  textfile::FileTable files(*host, {});
  const CheckResult unlimited = check_configuration(files, *host, "SRC.CFG");
  CheckReads reads(*host, 6000, 20000);
  const CheckResult limited = check_configuration(reads, "SRC.CFG");
  EXPECT_EQ(check_report(limited), check_report(unlimited));
  const Forecast& forecast = limited.forecast;
  EXPECT_TRUE(forecast.source_read);
  EXPECT_EQ(forecast.shown, 401u);
  EXPECT_EQ(forecast.failure, FailureCode::input_past_end_of_file);
  EXPECT_EQ(forecast.failure_line, 1u);
}

}  // namespace
}  // namespace veskar::explain
