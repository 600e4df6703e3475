// The source keywords of the map entries that the pass keeps, for finding the entries whose
// keyword begins a source line without trying every entry on every line: a trie of the
// keywords' bytes, walked along the line's bytes with A to Z lowered. The walk costs as many
// steps as the line shares bytes with the keywords, however many entries the map holds.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace veskar::converter {

class KeywordIndex {
 public:
  void clear();
  // Entries come in map order. A keyword that holds a capital letter matches no line (the
  // line's capitals are lowered, the keyword's are not) and is left out.
  void add(std::string_view keyword, std::uint32_t entry);
  // Into `found` (emptied first), in the order they were added: every entry whose keyword
  // keyword_matches the line.
  void find(std::string_view line, std::vector<std::uint32_t>& found) const;

 private:
  static constexpr std::uint32_t kNone = UINT32_MAX;

  // The entries whose keyword ends at a node, as a list in map order through links_.
  struct Node {
    std::uint32_t first = kNone;
    std::uint32_t last = kNone;
  };
  struct Link {
    std::uint32_t entry;
    std::uint32_t next;
  };
  // One edge of the trie, in an open-addressing table keyed by the parent node and the byte;
  // key 0 marks a free slot.
  struct Edge {
    std::uint64_t key = 0;
    std::uint32_t child = 0;
  };

  static std::uint64_t edge_key(std::uint32_t parent, std::uint8_t byte) {
    return (std::uint64_t{parent} << 8 | byte) + 1;
  }
  std::size_t slot_of(std::uint64_t key) const;
  std::uint32_t child(std::uint32_t parent, std::uint8_t byte) const;
  void insert_edge(std::uint64_t key, std::uint32_t child);
  // Appends the entries whose keyword ends at the node, and counts the lists so taken.
  void take(const Node& node, std::vector<std::uint32_t>& found, int& lists) const;

  std::vector<Node> nodes_{Node{}};  // nodes_[0]: the root, where the empty keyword ends
  std::vector<Link> links_;
  std::vector<Edge> edges_;  // a power of two in size, at most half full
  std::size_t edge_count_ = 0;
  int shift_ = 64;  // 64 minus the bits of a slot number
};

}  // namespace veskar::converter
