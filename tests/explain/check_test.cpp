// The check of a configuration as data: the findings with their file, line and failure, and the
// forecast, as a caller other than the command line (the page) takes them. What each finding
// says, and that its prediction is what the real run does, the whole-program test covers.
#include "explain/check.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "explain/check_report.hpp"
#include "platform/host_files.hpp"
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

}  // namespace
}  // namespace veskar::explain
