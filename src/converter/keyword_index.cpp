#include "converter/keyword_index.hpp"

#include <algorithm>
#include <bit>
#include <utility>

namespace veskar::converter {
namespace {

constexpr std::size_t kFirstEdgeSlots = 64;

constexpr std::uint8_t lowered(char c) noexcept {
  const auto byte = static_cast<std::uint8_t>(c);
  return byte >= 'A' && byte <= 'Z' ? static_cast<std::uint8_t>(byte + ('a' - 'A')) : byte;
}

}  // namespace

void KeywordIndex::clear() {
  nodes_.assign(1, Node{});
  links_.clear();
  edges_.clear();
  edge_count_ = 0;
  shift_ = 64;
}

// Fibonacci hashing: the high bits of the product spread neighbouring keys over the table.
std::size_t KeywordIndex::slot_of(std::uint64_t key) const {
  return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15u) >> shift_);
}

std::uint32_t KeywordIndex::child(std::uint32_t parent, std::uint8_t byte) const {
  if (edges_.empty()) return kNone;
  const std::uint64_t key = edge_key(parent, byte);
  const std::size_t mask = edges_.size() - 1;
  for (std::size_t slot = slot_of(key);; slot = (slot + 1) & mask) {
    if (edges_[slot].key == key) return edges_[slot].child;
    if (edges_[slot].key == 0) return kNone;
  }
}

void KeywordIndex::insert_edge(std::uint64_t key, std::uint32_t child) {
  if (2 * (edge_count_ + 1) > edges_.size()) {
    std::vector<Edge> old = std::exchange(edges_, {});
    const std::size_t slots = old.empty() ? kFirstEdgeSlots : 2 * old.size();
    edges_.resize(slots);
    shift_ = 64 - std::countr_zero(slots);
    edge_count_ = 0;
    for (const Edge& edge : old) {
      if (edge.key != 0) insert_edge(edge.key, edge.child);
    }
  }
  const std::size_t mask = edges_.size() - 1;
  std::size_t slot = slot_of(key);
  while (edges_[slot].key != 0) slot = (slot + 1) & mask;
  edges_[slot] = Edge{key, child};
  ++edge_count_;
}

void KeywordIndex::add(std::string_view keyword, std::uint32_t entry) {
  if (std::any_of(keyword.begin(), keyword.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) {
    return;
  }
  std::uint32_t node = 0;
  for (const char c : keyword) {
    const auto byte = static_cast<std::uint8_t>(c);
    std::uint32_t next = child(node, byte);
    if (next == kNone) {
      next = static_cast<std::uint32_t>(nodes_.size());
      nodes_.emplace_back();
      insert_edge(edge_key(node, byte), next);
    }
    node = next;
  }
  const auto link = static_cast<std::uint32_t>(links_.size());
  links_.push_back(Link{entry, kNone});
  Node& end = nodes_[node];
  if (end.last == kNone) {
    end.first = link;
  } else {
    links_[end.last].next = link;
  }
  end.last = link;
}

void KeywordIndex::find(std::string_view line, std::vector<std::uint32_t>& found) const {
  found.clear();
  int lists = 0;
  take(nodes_[0], found, lists);
  if (!edges_.empty()) {
    // child() in place: this walk is the loop that runs for every source line.
    const Edge* const edges = edges_.data();
    const std::size_t mask = edges_.size() - 1;
    std::uint32_t node = 0;
    for (const char c : line) {
      const std::uint64_t key = edge_key(node, lowered(c));
      std::size_t slot = slot_of(key);
      while (edges[slot].key != key && edges[slot].key != 0) slot = (slot + 1) & mask;
      if (edges[slot].key == 0) break;
      node = edges[slot].child;
      if (nodes_[node].first != kNone) take(nodes_[node], found, lists);
    }
  }
  // Each list is in map order; keywords of different lengths can interleave.
  if (lists > 1) std::sort(found.begin(), found.end());
}

void KeywordIndex::take(const Node& node, std::vector<std::uint32_t>& found, int& lists) const {
  if (node.first == kNone) return;
  ++lists;
  for (std::uint32_t link = node.first; link != kNone; link = links_[link].next) {
    found.push_back(links_[link].entry);
  }
}

}  // namespace veskar::converter
