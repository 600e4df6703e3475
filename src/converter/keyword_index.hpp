// The source keywords of the map entries that the pass keeps, for finding the entries whose
// keyword begins a source line without trying every entry on every line. The index holds entry
// numbers only, never a keyword's bytes: the entries in the order of their keywords' bytes, and
// for each distinct keyword the longest other keyword that begins it.
//
// The keywords that begin a line begin one another, shortest first, and the longest of them is
// found among the keywords that sort at or before the line: the last of those shares with the
// line a start that holds every keyword beginning both. So a line costs one search among the
// keywords of its first byte, each step a comparison that ends at the first byte that differs,
// and then one step for each keyword that matches; what the map holds beside them, and how many
// lengths its keywords come in, does not count. The memory is three numbers for each distinct
// keyword and one for each entry, and the order is made once for a reading of the map, at its
// first search.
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
  // By byte: the first group whose keyword begins with that byte or a higher one; the empty
  // keyword, when there is one, is group 0 and stands before all of them.
  mutable std::array<std::uint32_t, 257> first_of_byte_{};
  mutable bool has_empty_ = false;
};

}  // namespace veskar::converter
