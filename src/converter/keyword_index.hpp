// The source keywords of the map entries that the pass caches, for finding the entries whose
// keyword begins a source line without trying every entry on every line. The index holds entry
// numbers, never a keyword's bytes beyond its first eight: the entries in the order of their
// keywords' bytes, and for each distinct keyword the longest other keyword that begins it.
//
// The keywords that begin a line begin one another, and the longest of them is found from the
// last keyword that sorts at or before the line: it, or the longest keyword that begins it and
// is no longer than what it shares with the line. So a line costs a search among the keywords
// of its first byte, whose steps compare their first eight bytes held as numbers (for keywords
// that share those with others, the next eight too; the bytes behind only for the keywords that
// share all of them with the line), and then one step for each keyword that matches. The bytes
// compared are at most the line's up to the longest keyword; how many lengths the keywords come
// in does not count. The memory is sixteen bytes for each distinct keyword, eight more for one
// that shares its first eight bytes with another, and four for each entry; the order is made at
// the first search after entries were added, once for each reading of the map.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace veskar::converter {

// Where the index finds the bytes of the keywords it holds.
class KeywordSource {
 public:
  // The keyword of an entry given to KeywordIndex::add; its bytes stay valid while the index is
  // used.
  virtual std::string_view keyword(std::uint32_t entry) const = 0;

 protected:
  ~KeywordSource() = default;
};

class KeywordIndex {
 public:
  explicit KeywordIndex(const KeywordSource& keywords) : keywords_(keywords) {}

  void clear();
  // Room for this many entries, so that adding them moves nothing.
  void reserve(std::size_t entries);
  // Entries come in map order, numbered upwards. A keyword that holds a capital letter matches
  // no line (the line's capitals are lowered, the keyword's are not) and is left out.
  void add(std::uint32_t entry);
  // Into `found` (emptied first), in the order they were added: every entry whose keyword
  // keyword_matches the line. The first search after an add puts the keywords in order.
  void find(std::string_view line, std::vector<std::uint32_t>& found) const;

 private:
  static constexpr std::uint32_t kNone = UINT32_MAX;

  std::string_view keyword_of(std::uint32_t group) const {
    return keywords_.keyword(entries_[starts_[group]]);
  }
  void put_in_order() const;

  const KeywordSource& keywords_;
  // Ordered by the first search after the adds; only the order changes, never what is held.
  mutable bool ordered_ = true;
  // The entries, ordered by their keywords' bytes and, for one keyword, by their numbers.
  mutable std::vector<std::uint32_t> entries_;
  // By group of entries with one keyword, in the keywords' order: where it starts in entries_;
  // one more at the end, where the last group ends.
  mutable std::vector<std::uint32_t> starts_;
  // By group: the group of the longest keyword that begins this one, or kNone.
  mutable std::vector<std::uint32_t> shorter_;
  // By group: the first eight bytes of the keyword as a number that sorts as they do
  // (order_key), so that a search compares numbers in one array until the keywords that share
  // those bytes with the line.
  mutable std::vector<std::uint64_t> keys_;
  // The runs of groups whose keywords share their first eight bytes: the first group of each,
  // and where the numbers of its groups' next eight bytes stand in next_keys_.
  struct Run {
    std::uint32_t first;
    std::uint32_t place;
  };
  mutable std::vector<Run> runs_;
  mutable std::vector<std::uint64_t> next_keys_;
  // By byte: the first group whose keyword begins with that byte or a higher one; the empty
  // keyword, when there is one, is group 0 and stands before all of them.
  mutable std::array<std::uint32_t, 257> first_of_byte_{};
  mutable bool has_empty_ = false;
};

}  // namespace veskar::converter
