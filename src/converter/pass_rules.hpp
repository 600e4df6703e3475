// What the conversion pass goes by, apart from the pass itself: its files, the kind of a map
// entry and the comment test. The check of a configuration judges the map and the source by
// these same rules, so that what it predicts is what the pass then does.
#pragma once

#include <cstddef>
#include <string_view>

namespace veskar::converter {

inline constexpr int kSourceFile = 1;
inline constexpr int kTargetFile = 2;
inline constexpr int kMapFile = 3;
inline constexpr int kUnmatchedFile = 4;
inline constexpr std::string_view kMapName = "veskar.dat";

// The first line of a map entry, compared whole: "1 ", " 1", "01" and "" are none of the two.
enum class EntryKind { numeric, text, other };

constexpr EntryKind entry_kind(std::string_view line) noexcept {
  if (line == "0") return EntryKind::numeric;
  if (line == "1") return EntryKind::text;
  return EntryKind::other;
}

constexpr bool is_comment(std::string_view line) noexcept {
  return !line.empty() && line.front() == ';';
}

// The map line an entry begins on, as the pass counts lines: three to an entry.
constexpr std::size_t map_line_of(std::size_t place) noexcept {
  return 3 * place + 1;
}

}  // namespace veskar::converter
