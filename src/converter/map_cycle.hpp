// The map's cycle for one shown line, the pass's own: the map opened and read afresh, each entry
// whose keyword begins the line applied by its kind's rule, the map closed. A cycle that finds
// the map's bytes as the last one read them applies the entries cached from that reading instead
// of reading its lines again.
//
// What an entry makes goes to an Output: the conversion pass binds it to the target file, the
// check's forecast to counting what the pass would write. An Output has
//   write(const AppliedEntry&, std::string_view line, std::string_view made): the entry's output
//     line `made` for the source line `line`;
//   fail(const AppliedEntry&, std::string_view line, const Failure& raised): the entry's rule (or
//     the write) raised `raised`; it is called while the failure is being handled, and the pass's
//     throws it on, which ends the pass. One that returns lets the cycle go on with the next
//     entry.
// It is a template parameter, not an interface, so that the pass pays nothing for the seam.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "converter/map_cache.hpp"
#include "converter/match.hpp"
#include "converter/numeric_entry.hpp"
#include "converter/pass_rules.hpp"
#include "lifecycle/failure.hpp"
#include "lifecycle/source_location.hpp"
#include "numtext/number_writer.hpp"
#include "textfile/file_table.hpp"

namespace veskar::converter {

// An entry of the map as the cycle applies it to a line: its kind, its source keyword, and where
// it stands in the map. The cache finds an entry's place from its number there, which costs
// more than a line that never asks for it: it is found when asked.
struct AppliedEntry {
  EntryKind kind;
  std::string_view keyword;
  std::size_t number;  // in `cache`, when given; else the place itself
  const MapCache* cache = nullptr;

  // How many entries, of any kind, stand before it in the map.
  std::size_t place() const {
    return cache ? cache->place_in_map(static_cast<std::uint32_t>(number)) : number;
  }
};

template <class Output>
concept EntryOutput = requires(Output& out, const AppliedEntry& entry, std::string_view text,
                               const Failure& raised) {
  out.write(entry, text, text);
  out.fail(entry, text, raised);
};

// The output line of an entry whose keyword begins the line: the target keyword followed by the
// rest of the line behind the keyword, or, for a numeric entry, by the number text of the rest.
// Raises the rule's failures (a number it cannot read or too large, a line past the text limit)
// at `where`. The line is built in `output`, which it returns. Inline: it is made for nearly
// every shown line.
inline std::string_view output_line(EntryKind kind, std::string_view line, std::size_t keyword_size,
                                    std::string_view target_keyword, std::string& output,
                                    SourceLocation where = SourceLocation::current()) {
  const std::string_view rest = line.substr(keyword_size);
  if (kind != EntryKind::numeric) {
    join_output(output, target_keyword, rest, where);
    return output;
  }
  // The target keyword may be a view into the file table's line buffer: it is copied into
  // `output` before the table is called again.
  char buffer[numtext::kLongestNumberText];
  join_output(output, target_keyword, number_text(rest, buffer, where), where);
  return output;
}

class MapCycle {
 public:
  // The cycle for one shown line; true when an entry's keyword began it.
  template <EntryOutput Output>
  bool apply(textfile::FileTable& files, std::string_view line, Output& out);
  // The entries cached from the last reading, applied to the line without opening the map.
  template <EntryOutput Output>
  bool apply_cached(std::string_view line, Output& out);
  // The last reading ended well, and its entries are cached.
  bool reading_cached() const { return reading_cached_; }

 private:
  template <EntryOutput Output>
  bool read_and_apply(textfile::FileTable& files, std::string_view line, bool caching, Output& out);
  template <EntryOutput Output>
  static bool apply_entry(const AppliedEntry& entry, std::string_view line,
                          std::string_view target_keyword, std::string& output, Output& out);

  MapCache cache_;
  bool reading_cached_ = false;
  // Each view that read_line returns dies at the next call on the table, so the source keyword is
  // copied, and the output line is built, in buffers that live as long as the cycle: after the
  // first few lines they no longer allocate.
  std::string keyword_;
  std::string output_;
};

template <EntryOutput Output>
bool MapCycle::apply(textfile::FileTable& files, std::string_view line, Output& out) {
  // Opened and read afresh for every line: a map edited during a long run counts from the next
  // line on, and a map removed fails at that line.
  files.open_for_reading(kMapName, kMapFile);
  const std::optional<std::string_view> bytes = files.read_whole(kMapFile);
  bool matched;
  if (bytes && cache_.holds(*bytes)) {
    matched = apply_cached(line, out);
  } else {
    const bool caching = bytes && MapCache::can_cache(*bytes);
    reading_cached_ = false;
    if (caching) cache_.start(*bytes);
    matched = read_and_apply(files, line, caching, out);
    if (caching) {
      cache_.take_over(files, kMapFile);
      reading_cached_ = true;
    }
  }
  files.close(kMapFile);
  return matched;
}

template <EntryOutput Output>
bool MapCycle::apply_cached(std::string_view line, Output& out) {
  bool matched = false;
  for (const std::uint32_t number : cache_.find(line)) {
    const CachedEntry entry = cache_.entry(number);
    matched |= apply_entry({entry.kind, entry.keyword, number, &cache_}, line, entry.target_keyword,
                           output_, out);
  }
  return matched;
}

// The map's lines read one after the other, each entry applied as soon as its three lines are
// in: a read that fails ends the cycle after the entries before it have given their lines.
// The loop tests for the end only after an entry: an empty map is a read past its end (62),
// never a quiet no-op. With `caching`, every entry goes into the cache as it is read.
template <EntryOutput Output>
bool MapCycle::read_and_apply(textfile::FileTable& files, std::string_view line, bool caching,
                              Output& out) {
  bool matched = false;
  std::size_t place = 0;
  do {
    const EntryKind kind = entry_kind(files.read_line(kMapFile));
    const std::string_view keyword_line = files.read_line(kMapFile);
    const bool to_cache = caching && kind != EntryKind::other;
    const MapCache::Text cached_keyword = to_cache ? cache_.place(keyword_line) : MapCache::Text{};
    keyword_.assign(keyword_line);
    // Used straight from the table: the entry's last read, copied before the table is called
    // again.
    const std::string_view target_keyword = files.read_line(kMapFile);
    if (caching) {
      cache_.add(kind, cached_keyword, to_cache ? cache_.place(target_keyword) : MapCache::Text{});
    }
    matched |= apply_entry({kind, keyword_, place}, line, target_keyword, output_, out);
    ++place;
  } while (!files.at_end(kMapFile));
  return matched;
}

// Both ways of coming by an entry, read just now or cached, apply it here: a failure of its rule
// is raised at the same place either way.
template <EntryOutput Output>
bool MapCycle::apply_entry(const AppliedEntry& entry, std::string_view line,
                           std::string_view target_keyword, std::string& output, Output& out) {
  if (entry.kind == EntryKind::other || !keyword_matches(line, entry.keyword)) return false;
  try {
    out.write(entry, line,
              output_line(entry.kind, line, entry.keyword.size(), target_keyword, output));
  } catch (const Failure& raised) {
    out.fail(entry, line, raised);
  }
  return true;
}

}  // namespace veskar::converter
