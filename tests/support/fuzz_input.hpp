// The input of a fuzz target that runs a conversion: the map's bytes up to the first 0xFF byte
// and the source's behind it (no source without one), so that the fuzzer can grow either.
#pragma once

#include <string_view>

namespace veskar::testing {

struct MapAndSource {
  std::string_view map;
  std::string_view source;
};

inline MapAndSource map_and_source(std::string_view input) {
  const std::size_t split = input.find('\xff');
  return {input.substr(0, split),
          split == std::string_view::npos ? std::string_view{} : input.substr(split + 1)};
}

}  // namespace veskar::testing
