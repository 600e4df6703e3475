// The source keywords of the map entries that the pass keeps, for finding the entries whose
// keyword begins a source line without trying every entry on every line. The index holds entry
// numbers only, never a keyword's bytes: a hash table of the distinct keywords, and the set of
// lengths they come in. A line is looked up at each of those lengths, the hash of its start
// (A to Z lowered) carried on from one length to the next, so the search costs as many steps as
// the line has bytes up to the longest keyword, however many entries the map holds, and the
// memory grows with the number of entries, not with their bytes.
#pragma once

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
  // keyword_matches the line.
  void find(std::string_view line, std::vector<std::uint32_t>& found) const;

 private:
  static constexpr std::uint32_t kNone = UINT32_MAX;

  std::size_t slot_of(std::uint64_t hash) const {
    return static_cast<std::size_t>((hash * 0x9E3779B97F4A7C15u) >> shift_);
  }
  // The slot that holds the entries of this keyword, or the free slot where they would go.
  std::size_t slot_for(std::string_view keyword, std::uint64_t hash) const;
  // To `size` slots, a power of two that holds the keywords at most half full.
  void rehash(std::size_t size);
  // Appends the entries with the keyword of `newest`, the last of them added, in map order.
  void take(std::uint32_t newest, std::vector<std::uint32_t>& found) const;

  const KeywordSource& keywords_;
  // By distinct keyword: the entry added last with it; kNone marks a free slot. A power of two
  // in size, at most half full.
  std::vector<std::uint32_t> slots_;
  std::size_t distinct_ = 0;
  int shift_ = 64;  // 64 minus the bits of a slot number
  // By entry: the entry before it with the same keyword, or kNone.
  std::vector<std::uint32_t> earlier_;
  // Bit n set: some keyword is n bytes long.
  std::vector<std::uint64_t> lengths_;
};

}  // namespace veskar::converter
