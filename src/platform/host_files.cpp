/*
 * Compares two names byte by byte, folding each through ascii_lower.
 */
#include "platform/host_files.hpp"

#include "platform/cp437.hpp"
namespace veskar::platform {

bool same_name_ignoring_case(std::string_view a, std::string_view b) noexcept {
  // Equal lengths keep b[i] in range below; two empty names match.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

}  // namespace veskar::platform
