// For tests: the number reader without its shortcut for values that are doubles exactly, so that
// the shortcut can be checked against the scaling it stands in for.
#pragma once

#include <string_view>

#include "numtext/number_reader.hpp"

namespace veskar::numtext {

ReadResult read_number_by_scaling(std::string_view text) noexcept;

}  // namespace veskar::numtext
