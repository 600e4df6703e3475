// The sample keyword map and configuration in examples/: the map keeps the format that the pass
// needs, and converting the sample gives the expected file kept beside it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "converter/pass_world.hpp"

namespace veskar::testing {
namespace {

std::filesystem::path examples_dir() {
  const char* source_dir = std::getenv("VESKAR_SOURCE_DIR");
  return std::filesystem::path(source_dir ? source_dir : ".") / "examples";
}

std::string example(const std::string& name) {
  std::ifstream in(examples_dir() / name, std::ios::binary);
  EXPECT_TRUE(in) << "examples/" << name << " is missing";
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The lines of a file whose every line ends with CR LF; a CR or LF anywhere else fails.
std::vector<std::string> crlf_lines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) {
      ADD_FAILURE() << "the last line has no CR LF";
      break;
    }
    std::string line = bytes.substr(start, end - start);
    EXPECT_EQ(line.find_first_of("\r\n\x1a"), std::string::npos) << "stray line end in " << line;
    lines.push_back(std::move(line));
    start = end + 2;
  }
  return lines;
}

TEST(Examples, KeywordMapHasTheFormatThePassNeeds) {
  const std::vector<std::string> lines = crlf_lines(example("veskar.dat"));
  ASSERT_FALSE(lines.empty());
  ASSERT_EQ(lines.size() % 3, 0u);
  for (std::size_t i = 0; i < lines.size(); i += 3) {
    SCOPED_TRACE("entry at line " + std::to_string(i + 1));
    EXPECT_TRUE(lines[i] == "0" || lines[i] == "1") << "kind \"" << lines[i] << '"';
    EXPECT_FALSE(lines[i + 1].empty()) << "an empty keyword would match every line";
    EXPECT_EQ(lines[i + 1].find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), std::string::npos)
        << "keyword \"" << lines[i + 1] << "\" can never match";
  }
}

TEST(Examples, ConvertingTheSampleGivesTheExpectedFile) {
  const std::string source = example("BINKLEY.CFG");
  EXPECT_FALSE(crlf_lines(source).empty());
  PassWorld world;
  world.write_file("veskar.dat", example("veskar.dat"));
  world.write_file("BINKLEY.CFG", source);
  const PassOutcome outcome = world.run("BINKLEY.CFG", "MCMAIL1.CFG");
  EXPECT_EQ(outcome.failure, FailureCode::none);
  EXPECT_EQ(outcome.target, example("MCMAIL1.CFG.expected"));
}

}  // namespace
}  // namespace veskar::testing
