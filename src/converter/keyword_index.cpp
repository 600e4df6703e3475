#include "converter/keyword_index.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <span>

#include "converter/match.hpp"
#include "platform/cp437.hpp"

namespace veskar::converter {
namespace {

using match_detail::kBlock;

// The number of the first byte at which two blocks differ, from the one at the lower address.
std::size_t first_different_byte(std::uint64_t difference) noexcept {
  if constexpr (std::endian::native == std::endian::little) {
    return static_cast<std::size_t>(std::countr_zero(difference)) / 8;
  } else {
    return static_cast<std::size_t>(std::countl_zero(difference)) / 8;
  }
}

// Eight bytes of a text from `from` on, A to Z lowered, as a number that orders texts as their
// bytes do: the first byte highest, the bytes past the text's end taken as zeros. Of two texts
// alike before `from`, the one that sorts first never gets the higher number, so only texts of
// equal numbers need their bytes compared.
[[gnu::always_inline]] inline std::uint64_t order_key(std::string_view text,
                                                      std::size_t from = 0) noexcept {
  if (text.size() >= from + kBlock) {
    const std::uint64_t block =
        match_detail::lowered_capitals(match_detail::load_block(text.data() + from));
    if constexpr (std::endian::native == std::endian::big) {
      return block;
    } else {
      // The bytes turned round, in the form that compilers make one instruction of.
      return (block << 56) | ((block & 0xFF00) << 40) | ((block & 0xFF0000) << 24) |
             ((block & 0xFF000000) << 8) | ((block >> 8) & 0xFF000000) |
             ((block >> 24) & 0xFF0000) | ((block >> 40) & 0xFF00) | (block >> 56);
    }
  }
  std::uint64_t key = 0;
  for (std::size_t i = from; i < text.size(); ++i) {
    key |= std::uint64_t{static_cast<std::uint8_t>(platform::ascii_lower(text[i]))}
           << (56 - 8 * (i - from));
  }
  return key;
}

// Where two numbers of order_key part: the first byte that differs.
std::size_t parting_byte(std::uint64_t a, std::uint64_t b) noexcept {
  return static_cast<std::size_t>(std::countl_zero(a ^ b)) / 8;
}

// How many bytes the keyword and the start of the line, A to Z lowered, have alike, when the
// first `known` of them are.
std::size_t common_start(std::string_view keyword, std::string_view line,
                         std::size_t known) noexcept {
  using match_detail::load_block;
  using match_detail::lowered_capitals;
  const std::size_t length = std::min(keyword.size(), line.size());
  std::size_t at = known;
  for (; at + kBlock <= length; at += kBlock) {
    const std::uint64_t difference =
        lowered_capitals(load_block(line.data() + at)) ^ load_block(keyword.data() + at);
    if (difference != 0) return at + first_different_byte(difference);
  }
  if (at == length) return length;
  if (length >= kBlock) {
    // The last block overlaps the one before it, whose bytes are alike.
    const std::size_t last = length - kBlock;
    const std::uint64_t difference =
        lowered_capitals(load_block(line.data() + last)) ^ load_block(keyword.data() + last);
    return difference == 0 ? length : last + first_different_byte(difference);
  }
  for (; at < length; ++at) {
    if (platform::ascii_lower(line[at]) != keyword[at]) return at;
  }
  return length;
}

// Whether the keyword sorts at or before the line, A to Z lowered, given how many bytes they
// have alike: a keyword that begins the line does.
bool at_or_before(std::string_view keyword, std::string_view line, std::size_t alike) noexcept {
  if (alike == keyword.size()) return true;
  if (alike == line.size()) return false;
  return static_cast<std::uint8_t>(keyword[alike]) <
         static_cast<std::uint8_t>(platform::ascii_lower(line[alike]));
}

// An entry with its keyword's first eight bytes as order_key gives them, for putting in order.
struct Keyed {
  std::uint64_t key;
  std::uint32_t entry;
};

// Puts the entries in the order of their numbers' bytes from the one `shift` picks downwards,
// each byte's entries swapped into their part of the room in place, as a flag is sorted by its
// colours; a small part, or one whose eight bytes are all alike, is put in order by `before`. So
// the keywords are asked for only where two share their first eight bytes, and the order of a
// large map costs a few steps an entry and no room beside it.
template <class Before>
void put_in_order_by_bytes(std::span<Keyed> part, int shift, const Before& before) {
  constexpr std::size_t kSmall = 256;
  if (part.size() <= kSmall || shift < 0) {
    std::sort(part.begin(), part.end(), before);
    return;
  }
  const auto byte_of = [shift](const Keyed& item) {
    return static_cast<std::size_t>((item.key >> shift) & 0xFF);
  };
  std::array<std::uint32_t, 257> bounds{};
  for (const Keyed& item : part) ++bounds[byte_of(item) + 1];
  for (std::size_t byte = 0; byte < 256; ++byte) bounds[byte + 1] += bounds[byte];
  if (bounds[byte_of(part.front()) + 1] - bounds[byte_of(part.front())] == part.size()) {
    put_in_order_by_bytes(part, shift - 8, before);
    return;
  }
  std::array<std::uint32_t, 256> next;
  std::copy_n(bounds.begin(), 256, next.begin());
  for (std::size_t byte = 0; byte < 256; ++byte) {
    while (next[byte] < bounds[byte + 1]) {
      Keyed item = part[next[byte]];
      for (std::size_t its = byte_of(item); its != byte; its = byte_of(item)) {
        std::swap(item, part[next[its]++]);
      }
      part[next[byte]++] = item;
    }
  }
  for (std::size_t byte = 0; byte < 256; ++byte) {
    if (bounds[byte + 1] - bounds[byte] > 1) {
      put_in_order_by_bytes(part.subspan(bounds[byte], bounds[byte + 1] - bounds[byte]), shift - 8,
                            before);
    }
  }
}

}  // namespace

// The room is given back too: the next map may be of another size, and a large map's index
// should not be held twice while the next one is built.
void KeywordIndex::clear() {
  ordered_ = true;
  entries_ = {};
  starts_ = {};
  shorter_ = {};
  keys_ = {};
  runs_ = {};
  next_keys_ = {};
  first_of_byte_ = {};
  has_empty_ = false;
}

void KeywordIndex::reserve(std::size_t entries) {
  entries_.reserve(entries);
}

void KeywordIndex::add(std::uint32_t entry) {
  const std::string_view keyword = keywords_.keyword(entry);
  if (std::any_of(keyword.begin(), keyword.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) {
    return;
  }
  entries_.push_back(entry);
  ordered_ = false;
}

void KeywordIndex::put_in_order() const {
  ordered_ = true;
  // Where a group of one keyword starts, found while the numbers are at hand.
  std::vector<bool> starts_group(entries_.size());
  std::size_t groups = 0;
  {
    // Given back before the groups take their room.
    std::vector<Keyed> keyed;
    keyed.reserve(entries_.size());
    for (const std::uint32_t entry : entries_) {
      keyed.push_back({order_key(keywords_.keyword(entry)), entry});
    }
    const auto same_keyword = [this](const Keyed& a, const Keyed& b) {
      return a.key == b.key && keywords_.keyword(a.entry) == keywords_.keyword(b.entry);
    };
    put_in_order_by_bytes(keyed, 56, [this](const Keyed& a, const Keyed& b) {
      if (a.key != b.key) return a.key < b.key;
      // As unsigned bytes, as the line's bytes are compared with them.
      const int order = keywords_.keyword(a.entry).compare(keywords_.keyword(b.entry));
      return order != 0 ? order < 0 : a.entry < b.entry;
    });
    for (std::size_t at = 0; at < keyed.size(); ++at) {
      entries_[at] = keyed[at].entry;
      if (at == 0 || !same_keyword(keyed[at - 1], keyed[at])) {
        starts_group[at] = true;
        ++groups;
      }
    }
  }
  // Taken at their size: a large map holds no spare room.
  starts_ = {};
  shorter_ = {};
  keys_ = {};
  starts_.reserve(groups + 1);
  shorter_.reserve(groups);
  keys_.reserve(groups);
  for (std::size_t at = 0; at < entries_.size(); ++at) {
    if (!starts_group[at]) continue;
    starts_.push_back(static_cast<std::uint32_t>(at));
    keys_.push_back(order_key(keywords_.keyword(entries_[at])));
  }
  starts_.push_back(static_cast<std::uint32_t>(entries_.size()));

  // The runs of keywords that share their first eight bytes, each with the numbers of the next
  // eight: keywords that differ only behind a long common start (a name and a count) are then
  // told apart by numbers too. The empty keyword stands apart, before all.
  has_empty_ = groups > 0 && keyword_of(0).empty();
  const auto each_run = [&](auto&& visit) {
    for (std::size_t group = has_empty_ ? 1 : 0; group < groups;) {
      std::size_t end = group + 1;
      while (end < groups && keys_[end] == keys_[group]) ++end;
      if (end - group > 1) visit(group, end);
      group = end;
    }
  };
  std::size_t runs = 0;
  std::size_t in_runs = 0;
  each_run([&](std::size_t begin, std::size_t end) {
    ++runs;
    in_runs += end - begin;
  });
  runs_ = {};
  next_keys_ = {};
  runs_.reserve(runs);
  next_keys_.reserve(in_runs);
  each_run([&](std::size_t begin, std::size_t end) {
    runs_.push_back(
        {static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(next_keys_.size())});
    for (std::size_t member = begin; member < end; ++member) {
      next_keys_.push_back(order_key(keyword_of(static_cast<std::uint32_t>(member)), kBlock));
    }
  });

  // The keywords that begin the one at hand are among those before it that begin the one just
  // before it, or that one itself: a chain from the longest down, followed from the last group.
  for (std::uint32_t group = 0; group < groups; ++group) {
    const std::string_view keyword = keyword_of(group);
    std::uint32_t candidate = group == 0 ? kNone : group - 1;
    while (candidate != kNone && !keyword.starts_with(keyword_of(candidate))) {
      candidate = shorter_[candidate];
    }
    shorter_.push_back(candidate);
  }

  // The first byte is the highest of the number.
  std::uint32_t group = has_empty_ ? 1 : 0;
  for (std::size_t byte = 0; byte < 256; ++byte) {
    while (group < groups && (keys_[group] >> 56) < byte) ++group;
    first_of_byte_[byte] = group;
  }
  first_of_byte_[256] = static_cast<std::uint32_t>(groups);
}

void KeywordIndex::find(std::string_view line, std::vector<std::uint32_t>& found) const {
  found.clear();
  if (!ordered_) put_in_order();
  if (keys_.empty()) return;
  // The longest keyword that begins the line; the others are those that begin it.
  std::uint32_t group = kNone;
  std::size_t alike = 0;
  if (!line.empty()) {
    // Among the keywords of the line's first byte, the last that sorts at or before the line.
    // Those of a lower number sort before it, those of a higher one after it; those of its own
    // number share their first eight bytes with it, and are told apart by the numbers of their
    // next eight when they share them with others, and by their bytes behind those.
    const std::uint64_t key = order_key(line);
    const std::uint64_t* const keys = keys_.data();
    const auto first_byte = static_cast<std::size_t>(key >> 56);
    const std::uint32_t first = first_of_byte_[first_byte];
    std::uint32_t above = static_cast<std::uint32_t>(
        std::upper_bound(keys + first, keys + first_of_byte_[first_byte + 1], key) - keys);
    std::uint32_t tied = above > first && keys[above - 1] == key ? above - 1 : above;
    // The last one below those tied, and where its number parts from the line's (what it has
    // alike with the line). The line's byte there is the higher, so one of its own; the
    // keyword's may be a filling zero.
    std::uint64_t below_key = tied > first ? keys[tied - 1] : 0;
    std::uint64_t below_line_key = key;
    std::size_t below_from = 0;
    std::size_t known = kBlock;
    if (tied > first && keys[tied - 1] == key) {
      // More than one: a run, told apart by the numbers of their next eight bytes.
      const Run& run = *(std::upper_bound(runs_.begin(), runs_.end(), tied,
                                          [](std::uint32_t start, const Run& candidate) {
                                            return start < candidate.first;
                                          }) -
                         1);
      const std::uint64_t* const next = next_keys_.data() + run.place - run.first;
      const std::uint64_t next_key = order_key(line, kBlock);
      below_key = run.first > first ? keys[run.first - 1] : 0;
      above = static_cast<std::uint32_t>(
          std::upper_bound(next + run.first, next + above, next_key) - next);
      tied = above > run.first && next[above - 1] == next_key ? above - 1 : above;
      if (tied > run.first && next[tied - 1] == next_key) {
        tied = static_cast<std::uint32_t>(
            std::lower_bound(next + run.first, next + tied, next_key) - next);
      }
      if (tied > run.first) {
        below_key = next[tied - 1];
        below_line_key = next_key;
        below_from = kBlock;
      }
      known = 2 * kBlock;
    }
    // What the keywords at both ends of the part still searched have alike with the line: each
    // keyword between them, in order as they are, has at least the less of the two, and only the
    // bytes behind that are compared. A line of many bytes shared with many keywords is then
    // compared in full only a few times.
    std::uint32_t low = tied;
    std::uint32_t high = above;
    std::size_t low_alike = std::min(known, line.size());
    std::size_t high_alike = low_alike;
    while (low < high) {
      const std::uint32_t middle = low + (high - low) / 2;
      const std::string_view keyword = keyword_of(middle);
      const std::size_t common =
          common_start(keyword, line, std::min({low_alike, high_alike, keyword.size()}));
      if (at_or_before(keyword, line, common)) {
        low = middle + 1;
        low_alike = common;
        alike = common;
      } else {
        high = middle;
        high_alike = common;
      }
    }
    if (low > tied) {
      group = low - 1;
    } else if (tied > first) {
      group = tied - 1;
      alike =
          std::min(below_from + parting_byte(below_key, below_line_key), keyword_of(group).size());
    }
    // Its keyword, or the longest of those that begin it and are no longer than what it has
    // alike with the line.
    while (group != kNone && keyword_of(group).size() > alike) group = shorter_[group];
  }
  if (group == kNone && has_empty_) group = 0;
  int groups = 0;
  for (; group != kNone; group = shorter_[group]) {
    for (std::uint32_t at = starts_[group]; at < starts_[group + 1]; ++at) {
      found.push_back(entries_[at]);
    }
    ++groups;
  }
  // Each group is in map order; the groups of different keywords can interleave.
  if (groups > 1) std::sort(found.begin(), found.end());
}

}  // namespace veskar::converter
