// The name that a refused name could take: each breach mended as DOS cut long names, until the
// name rules take it; none for a breach that no new name mends.
#include "textfile/name_repair.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "textfile/name_rules.hpp"

namespace veskar::textfile {
namespace {

TEST(NameRepair, ADosNameCutsTheNamePartAndTheExtension) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"research-BINKLEY.CFG", "research.CFG"},
      {"BINKLEY.CFG.bak", "BINKLEY.bak"},
      {"a.b.c", "a.c"},
      {"binkley-old.config", "binkley-.con"},
      {"...hidden", "hidden"},
      {".x.y", "x.y"},
      {"name.", "name"},
      {"..", "_"},
  };
  for (const auto& [component, dos] : cases) EXPECT_EQ(dos_name(component), dos) << component;
}

TEST(NameRepair, EveryBreachANewNameMendsIsMendedUntilTheRulesTakeIt) {
  constexpr std::string_view kHere = "/home/sysop";
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"BINKLEY.CFG", "BINKLEY.CFG"},
      {"a+b.cfg", "a_b.cfg"},
      {"SRC.C?G", "SRC.C_G"},
      {"my binkley.cfg", "my binkl.cfg"},
      {"DIR.ONE.X\\a;b.c.d", "DIR.X\\a_b.d"},
      // No new name mends these: the drive, the length, the climb above the root, no name.
      {"D:SRC.CFG", std::nullopt},
      {"\\..\\SRC.CFG", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [typed, mended] : cases) {
    const std::optional<std::string> taken = name_it_could_take(typed, kHere, {});
    EXPECT_EQ(taken, mended) << typed;
    if (taken) {
      EXPECT_EQ(apply_name_rules(*taken, kHere).failure, FailureCode::none) << typed;
    }
  }
}

}  // namespace
}  // namespace veskar::textfile
