// The bits of a value as another type of the same size, as bit_cast gives them; it stands in
// for bit_cast, which not every standard library we build with has yet. Usable in constant
// expressions, like the original.
#pragma once

#include <type_traits>

namespace veskar {

template <class To, class From>
constexpr To bit_cast(const From& from) noexcept {
  static_assert(sizeof(To) == sizeof(From), "bit_cast between types of different sizes");
  static_assert(std::is_trivially_copyable_v<To> && std::is_trivially_copyable_v<From>);
  return __builtin_bit_cast(To, from);
}

}  // namespace veskar
