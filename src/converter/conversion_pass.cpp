#include "converter/conversion_pass.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "converter/kept_map.hpp"
#include "converter/match.hpp"
#include "converter/numeric_entry.hpp"
#include "lifecycle/source_location.hpp"

namespace veskar::converter {

namespace {

// True when the entry matched and wrote its line.
bool apply_text_entry(textfile::FileTable& files, std::string_view line, std::string_view keyword,
                      std::string_view target_keyword, std::string& output,
                      SourceLocation where = SourceLocation::current()) {
  if (!keyword_matches(line, keyword)) return false;
  join_output(output, target_keyword, line.substr(keyword.size()), where);
  files.write_line(kTargetFile, output, where);
  return true;
}

// Both ways of coming by an entry, read just now or kept, apply it here: a failure of its rule
// names the same place either way. True when the entry matched and wrote its line.
bool apply_entry(textfile::FileTable& files, EntryKind kind, std::string_view line,
                 std::string_view keyword, std::string_view target_keyword, std::string& output) {
  switch (kind) {
    case EntryKind::numeric:
      return apply_numeric_entry(files, kTargetFile, line, keyword, target_keyword, output);
    case EntryKind::text:
      return apply_text_entry(files, line, keyword, target_keyword, output);
    case EntryKind::other:
      break;
  }
  return false;
}

// The kept entries that match the line, applied in map order. True when one matched.
bool apply_kept(textfile::FileTable& files, KeptMap& kept, std::string_view line,
                std::string& output, RunFailure* failure) {
  bool matched = false;
  for (const std::uint32_t number : kept.find(line)) {
    const KeptEntry entry = kept.entry(number);
    try {
      matched |= apply_entry(files, entry.kind, line, entry.keyword, entry.target_keyword, output);
    } catch (const Failure& raised) {
      note_entry_failure(failure, files, raised, {entry.kind, entry.keyword, line},
                         kept.place_in_map(number));
      throw;
    }
  }
  return matched;
}

// The map's lines read one after the other, each entry applied as soon as its three lines are
// in: a read that fails ends the pass after the entries before it have written their lines.
// `keeping`, when given, gets every entry as it is read. True when an entry matched.
bool read_and_apply(textfile::FileTable& files, std::string_view line, std::string& keyword,
                    std::string& output, KeptMap* keeping, RunFailure* failure) {
  bool matched = false;
  std::size_t place = 0;
  do {
    const EntryKind kind = entry_kind(files.read_line(kMapFile));
    const std::string_view keyword_line = files.read_line(kMapFile);
    const bool to_keep = keeping && kind != EntryKind::other;
    const KeptMap::Text kept_keyword = to_keep ? keeping->place(keyword_line) : KeptMap::Text{};
    keyword.assign(keyword_line);
    // Used straight from the table: the entry's last read, copied before the table is called
    // again.
    const std::string_view target_keyword = files.read_line(kMapFile);
    if (keeping) {
      keeping->add(kind, kept_keyword, to_keep ? keeping->place(target_keyword) : KeptMap::Text{});
    }
    try {
      matched |= apply_entry(files, kind, line, keyword, target_keyword, output);
    } catch (const Failure& raised) {
      note_entry_failure(failure, files, raised, {kind, keyword, line}, place);
      throw;
    }
    ++place;
  } while (!files.at_end(kMapFile));
  return matched;
}

}  // namespace

void conversion_pass(textfile::FileTable& files, console::Screen& screen,
                     std::string_view source_path, std::string_view target_path,
                     std::optional<std::string_view> unmatched_path, RunFailure* failure) {
  files.open_for_reading(source_path, kSourceFile);
  // The map is not open while the target is opened, but it is read for every line: a target
  // that is the map would empty it at the first flush.
  files.keep_from_writing(kMapName);
  // Neither file to write is opened before both have passed the guard: a target refused for
  // being the unmatched file (or the source) leaves the unmatched file as it was.
  const textfile::WritingOpen target(target_path, kTargetFile);
  if (unmatched_path) {
    const textfile::WritingOpen unmatched(*unmatched_path, kUnmatchedFile);
    files.open_for_writing(std::array{unmatched, target});
  } else {
    files.open_for_writing(std::array{target});
  }

  // Each view that read_line returns dies at the next call on the table, and the map is read
  // while the source line is still needed, so the line and the source keyword are copied into
  // buffers that live for the whole pass: after the first few lines they no longer allocate.
  std::string line;
  std::string keyword;
  std::string output;
  KeptMap kept;

  // Both loops test for the end only after a read: an empty source or map is a read past its
  // end (62), never a quiet no-op.
  do {
    line.assign(files.read_line(kSourceFile));
    if (is_comment(line)) continue;
    screen.show_line(line);
    // Opened and read afresh for every line: a map edited during a long run counts from the
    // next line on, and a map removed fails at that line.
    files.open_for_reading(kMapName, kMapFile);
    const std::optional<std::string_view> bytes = files.read_whole(kMapFile);
    bool matched;
    if (bytes && kept.holds(*bytes)) {
      matched = apply_kept(files, kept, line, output, failure);
    } else {
      const bool keeping = bytes && KeptMap::can_keep(*bytes);
      if (keeping) kept.start(*bytes);
      matched = read_and_apply(files, line, keyword, output, keeping ? &kept : nullptr, failure);
      if (keeping) kept.keep(files, kMapFile);
    }
    files.close(kMapFile);
    if (unmatched_path && !matched) files.write_line(kUnmatchedFile, line);
  } while (!files.at_end(kSourceFile));

  files.close_all();
}

}  // namespace veskar::converter
