// The sample keyword map and configurations in examples/: the map keeps the format that the pass
// needs, and converting each sample gives the expected file kept beside it.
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

// Each sample configuration, converted with the bundled map, gives the expected file beside it;
// the XE one also holds values in environment variables, which no numeric entry may take.
TEST(Examples, ConvertingEachSampleGivesItsExpectedFile) {
  struct Sample {
    const char* source;
    const char* target;
  };
  for (const Sample& sample :
       {Sample{"BINKLEY.CFG", "MCMAIL1.CFG"}, Sample{"BINKXE.CFG", "MCMAILXE.CFG"}}) {
    SCOPED_TRACE(sample.source);
    const std::string source = example(sample.source);
    EXPECT_FALSE(crlf_lines(source).empty());
    PassWorld world;
    world.write_file("veskar.dat", example("veskar.dat"));
    world.write_file(sample.source, source);
    const PassOutcome outcome = world.run(sample.source, sample.target);
    EXPECT_EQ(outcome.failure, FailureCode::none);
    EXPECT_EQ(outcome.target, example(std::string(sample.target) + ".expected"));
  }
}

}  // namespace
}  // namespace veskar::testing
