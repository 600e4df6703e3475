// The entries of the map as the pass read it last, cached with the bytes they were read from.
// The same bytes read by the same rules give the same entries and, as their reading ended well
// before, no failure, so a cycle that finds the map's bytes unchanged applies these instead of
// reading its lines again. Nothing else the reading depends on changes during the pass: the text
// space then holds the open files' records and the one line being read.
//
// A map may be large (up to the 16 MiB that the table still reads whole), so the cache costs
// little more than the bytes it must hold for the comparison: the file table hands its buffer
// over rather than the bytes being copied, an entry's texts are places in those bytes, and the
// keyword index holds entry numbers.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "converter/keyword_index.hpp"
#include "converter/pass_rules.hpp"
#include "textfile/file_table.hpp"

namespace veskar::converter {

struct CachedEntry {
  EntryKind kind;
  std::string_view keyword;
  std::string_view target_keyword;
};

class MapCache final : private KeywordSource {
  // In Text::at: the text is a copy in copied_, not among the map's bytes.
  static constexpr std::uint32_t kCopied = 0x80000000u;

 public:
  MapCache() = default;
  MapCache(const MapCache&) = delete;
  MapCache& operator=(const MapCache&) = delete;

  // A reading this large cannot be cached, as the places of its texts would not fit; only a map
  // that grew while it was read comes near.
  static bool can_cache(std::string_view bytes) { return bytes.size() < kCopied / 2; }
  bool holds(std::string_view bytes) const;

  // A fresh reading begins: `bytes` is the map as the table read it whole, and the lines read
  // next are its lines.
  void start(std::string_view bytes);
  // A line of the entry being read, just as read_line returned it: where it lies among the
  // map's bytes when it is a view of them, else (a line the reader collected apart, as one whose
  // NULs it dropped, or the last one) a copy. Taken before the next read, which may end the
  // line's view.
  struct Text {
    std::uint32_t at;
    std::uint16_t size;
  };
  Text place(std::string_view line);
  // An entry of another kind writes nothing and is not cached, but it is counted for the places of
  // those behind it; one whose keyword holds a capital letter matches no line, and the index never
  // finds it.
  void add(EntryKind kind, Text keyword, Text target_keyword);
  // The reading ended well: the map's bytes are taken over from the table, whose file `number`
  // they were read from, in exchange for the room of the bytes cached before.
  void take_over(textfile::FileTable& files, int number);

  // The numbers of the entries whose keyword begins the line, in map order; valid up to the
  // next call.
  std::span<const std::uint32_t> find(std::string_view line);
  CachedEntry entry(std::uint32_t number) const;
  // Where an entry stood in the map: how many entries, of any kind, came before it.
  std::size_t place_in_map(std::uint32_t number) const;

 private:
  // Twelve bytes: a large map of short entries holds many.
  struct Entry {
    std::uint32_t keyword_at;
    std::uint32_t target_at;
    std::uint16_t keyword_size;
    std::uint16_t target_size_and_kind;  // the size below kNumeric, which marks kind 0
  };
  static constexpr std::uint16_t kNumeric = 0x8000;

  std::string_view keyword(std::uint32_t entry) const override;
  std::string_view text(std::uint32_t at, std::size_t size) const;

  bool cached_ = false;
  // The bytes of the reading: cached_bytes_ once it is cached, the table's buffer while it is read.
  std::vector<std::uint8_t> cached_bytes_;
  const char* bytes_ = nullptr;
  std::size_t size_ = 0;
  std::string copied_;
  std::vector<Entry> entries_;
  // For each entry of another kind, how many entries were cached before it.
  std::vector<std::uint32_t> others_;
  KeywordIndex index_{*this};
  std::vector<std::uint32_t> found_;
};

}  // namespace veskar::converter
