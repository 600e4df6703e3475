// What the text file tests share: each test of a fixture built on this one runs in a scratch
// directory of its own, its working directory, at dir_.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "support/failure_of.hpp"
#include "support/scratch_directory.hpp"

namespace veskar::testing {

class ScratchDirectoryTest : public ::testing::Test {
 protected:
  ScratchDirectory scratch_{"vk"};
  const std::filesystem::path& dir_ = scratch_.dir();
};

}  // namespace veskar::testing
