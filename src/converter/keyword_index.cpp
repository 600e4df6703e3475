#include "converter/keyword_index.hpp"

#include <algorithm>
#include <bit>

#include "converter/match.hpp"

namespace veskar::converter {
namespace {

constexpr std::size_t kFirstSlots = 64;
constexpr std::size_t kLengthsPerWord = 64;

// The hash of a text's first bytes with A to Z lowered, eight at a time, so that it goes on from
// one length to the next without starting again: the whole words so far are mixed into the
// state, and the part of a word at the end of each length asked for is mixed in apart.
class PrefixHash {
 public:
  explicit PrefixHash(std::string_view text) noexcept : text_(text.data()) {}

  // The length is at most the text's size, and no less than the one asked for before.
  std::uint64_t of(std::size_t length) noexcept {
    using match_detail::kWord;
    for (; (words_ + 1) * kWord <= length; ++words_) state_ = mix(state_, load(words_ * kWord));
    const std::size_t rest = length % kWord;
    std::uint64_t tail = 0;
    if (rest != 0 && length >= kWord) {
      // The word that ends with the length, its bytes before the part already in the state.
      tail = load(length - kWord) >> (8 * (kWord - rest));
    } else {
      for (std::size_t i = 0; i < rest; ++i) {
        tail |= std::uint64_t{static_cast<std::uint8_t>(text_[i])} << (8 * i);
      }
      tail = match_detail::lowered_capitals(tail);
    }
    return mix(state_, tail) + length;
  }

 private:
  static constexpr std::uint64_t mix(std::uint64_t state, std::uint64_t word) noexcept {
    const std::uint64_t product = (state ^ word) * 0x9FB21C651E98DF25u;
    return product ^ (product >> 32);
  }
  std::uint64_t load(std::size_t at) const noexcept {
    return match_detail::lowered_capitals(match_detail::load_word(text_ + at));
  }

  const char* text_;
  std::uint64_t state_ = 0;
  std::size_t words_ = 0;
};

// A keyword holds no capital once it is in the index, so its hash is the same as that of the
// line's start that matches it.
std::uint64_t hash_of(std::string_view keyword) noexcept {
  return PrefixHash(keyword).of(keyword.size());
}

}  // namespace

// The room is given back too: the next map may be of another size, and a large map's index
// should not be held twice while the next one is built.
void KeywordIndex::clear() {
  slots_ = {};
  distinct_ = 0;
  shift_ = 64;
  earlier_ = {};
  lengths_ = {};
}

void KeywordIndex::reserve(std::size_t entries) {
  earlier_.reserve(entries);
  const std::size_t slots = std::bit_ceil(std::max(2 * entries, kFirstSlots));
  if (slots > slots_.size()) rehash(slots);
}

std::size_t KeywordIndex::slot_for(std::string_view keyword, std::uint64_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t slot = slot_of(hash);; slot = (slot + 1) & mask) {
    if (slots_[slot] == kNone || keywords_.keyword(slots_[slot]) == keyword) return slot;
  }
}

void KeywordIndex::rehash(std::size_t size) {
  std::vector<std::uint32_t> old = std::move(slots_);
  slots_.assign(size, kNone);
  shift_ = 64 - std::countr_zero(size);
  const std::size_t mask = size - 1;
  for (const std::uint32_t newest : old) {
    if (newest == kNone) continue;
    std::size_t slot = slot_of(hash_of(keywords_.keyword(newest)));
    while (slots_[slot] != kNone) slot = (slot + 1) & mask;
    slots_[slot] = newest;
  }
}

void KeywordIndex::add(std::uint32_t entry) {
  const std::string_view keyword = keywords_.keyword(entry);
  if (std::any_of(keyword.begin(), keyword.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) {
    return;
  }
  if (earlier_.size() <= entry) earlier_.resize(entry + std::size_t{1}, kNone);
  if (2 * (distinct_ + 1) > slots_.size()) rehash(std::max(2 * slots_.size(), kFirstSlots));
  const std::size_t slot = slot_for(keyword, hash_of(keyword));
  earlier_[entry] = slots_[slot];
  if (slots_[slot] == kNone) {
    ++distinct_;
    const std::size_t word = keyword.size() / kLengthsPerWord;
    if (lengths_.size() <= word) lengths_.resize(word + 1);
    lengths_[word] |= std::uint64_t{1} << (keyword.size() % kLengthsPerWord);
  }
  slots_[slot] = entry;
}

void KeywordIndex::find(std::string_view line, std::vector<std::uint32_t>& found) const {
  found.clear();
  if (distinct_ == 0) return;
  const std::size_t mask = slots_.size() - 1;
  const std::size_t words = std::min(lengths_.size(), line.size() / kLengthsPerWord + 1);
  int lists = 0;
  PrefixHash hash(line);
  for (std::size_t word = 0; word < words; ++word) {
    for (std::uint64_t lengths = lengths_[word]; lengths != 0; lengths &= lengths - 1) {
      const std::size_t length =
          word * kLengthsPerWord + static_cast<std::size_t>(std::countr_zero(lengths));
      if (length > line.size()) break;
      for (std::size_t slot = slot_of(hash.of(length)); slots_[slot] != kNone;
           slot = (slot + 1) & mask) {
        const std::string_view keyword = keywords_.keyword(slots_[slot]);
        if (keyword.size() == length && keyword_matches(line, keyword)) {
          take(slots_[slot], found);
          ++lists;
          break;
        }
      }
    }
  }
  // Each list is in map order; keywords of different lengths can interleave.
  if (lists > 1) std::sort(found.begin(), found.end());
}

void KeywordIndex::take(std::uint32_t newest, std::vector<std::uint32_t>& found) const {
  const auto first = static_cast<std::ptrdiff_t>(found.size());
  for (std::uint32_t entry = newest; entry != kNone; entry = earlier_[entry]) {
    found.push_back(entry);
  }
  std::reverse(found.begin() + first, found.end());
}

}  // namespace veskar::converter
