#include "converter/map_cache.hpp"

#include <algorithm>
#include <cstring>

namespace veskar::converter {

bool MapCache::holds(std::string_view bytes) const {
  return cached_ && bytes.size() == size_ && std::memcmp(bytes.data(), bytes_, size_) == 0;
}

void MapCache::start(std::string_view bytes) {
  cached_ = false;
  bytes_ = bytes.data();
  size_ = bytes.size();
  // The last reading's entries are given back before the new ones take their room, which is
  // taken at once for as many as the bytes can hold (three lines each, every line but the last
  // ended by a CR, or by an LF in a map without CR): a large map then holds no spare room, and
  // no room twice while it grows.
  copied_ = {};
  entries_ = {};
  others_.clear();
  index_.clear();
  auto ends = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\r'));
  if (ends == 0) ends = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
  const std::size_t most = ends / 3 + 1;
  entries_.reserve(most);
  index_.reserve(most);
}

MapCache::Text MapCache::place(std::string_view line) {
  // Compared as numbers: the line's view may point into another buffer altogether.
  const auto begin = reinterpret_cast<std::uintptr_t>(bytes_);
  const auto at = reinterpret_cast<std::uintptr_t>(line.data());
  const auto size = static_cast<std::uint16_t>(line.size());
  if (at >= begin && at - begin <= size_ && line.size() <= size_ - (at - begin)) {
    return {static_cast<std::uint32_t>(at - begin), size};
  }
  const auto copied_at = static_cast<std::uint32_t>(copied_.size()) | kCopied;
  copied_.append(line);
  return {copied_at, size};
}

void MapCache::add(EntryKind kind, Text keyword, Text target_keyword) {
  const auto number = static_cast<std::uint32_t>(entries_.size());
  if (kind == EntryKind::other) {
    others_.push_back(number);
    return;
  }
  entries_.push_back({keyword.at, target_keyword.at, keyword.size,
                      static_cast<std::uint16_t>(target_keyword.size |
                                                 (kind == EntryKind::numeric ? kNumeric : 0))});
  index_.add(number);
}

void MapCache::take_over(textfile::FileTable& files, int number) {
  files.exchange_whole(number, cached_bytes_);
  // The table hands over the very buffer the entries' places point into.
  cached_ = reinterpret_cast<const char*>(cached_bytes_.data()) == bytes_ &&
            cached_bytes_.size() >= size_;
}

std::span<const std::uint32_t> MapCache::find(std::string_view line) {
  index_.find(line, found_);
  return found_;
}

CachedEntry MapCache::entry(std::uint32_t number) const {
  const Entry& entry = entries_[number];
  return {(entry.target_size_and_kind & kNumeric) != 0 ? EntryKind::numeric : EntryKind::text,
          text(entry.keyword_at, entry.keyword_size),
          text(entry.target_at, entry.target_size_and_kind & ~kNumeric)};
}

std::size_t MapCache::place_in_map(std::uint32_t number) const {
  return number + static_cast<std::size_t>(
                      std::upper_bound(others_.begin(), others_.end(), number) - others_.begin());
}

std::string_view MapCache::keyword(std::uint32_t entry) const {
  return text(entries_[entry].keyword_at, entries_[entry].keyword_size);
}

std::string_view MapCache::text(std::uint32_t at, std::size_t size) const {
  if ((at & kCopied) != 0) return {copied_.data() + (at & ~kCopied), size};
  return {bytes_ + at, size};
}

}  // namespace veskar::converter
