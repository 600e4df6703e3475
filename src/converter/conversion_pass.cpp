#include "converter/conversion_pass.hpp"

#include <source_location>
#include <string>

#include "converter/match.hpp"
#include "converter/numeric_entry.hpp"

namespace veskar::converter {

namespace {

// The first line of a map entry, compared whole: "1 ", " 1", "01" and "" are none of the two.
enum class EntryKind { numeric, text, other };

EntryKind entry_kind(std::string_view line) noexcept {
  if (line == "0") return EntryKind::numeric;
  if (line == "1") return EntryKind::text;
  return EntryKind::other;
}

constexpr bool is_comment(std::string_view line) noexcept {
  return !line.empty() && line.front() == ';';
}

// True when the entry matched and wrote its line.
bool apply_text_entry(textfile::FileTable& files, std::string_view line, std::string_view keyword,
                      std::string_view target_keyword, std::string& output,
                      std::source_location where = std::source_location::current()) {
  if (!keyword_matches(line, keyword)) return false;
  join_output(output, target_keyword, line.substr(keyword.size()), where);
  files.write_line(kTargetFile, output, where);
  return true;
}

}  // namespace

void conversion_pass(textfile::FileTable& files, console::Screen& screen,
                     std::string_view source_path, std::string_view target_path,
                     std::optional<std::string_view> unmatched_path) {
  files.open_for_reading(source_path, kSourceFile);
  // The map is not open while the target is opened, but it is read for every line: a target
  // that is the map would empty it at the first flush.
  files.keep_from_writing(kMapName);
  if (unmatched_path) files.open_for_writing(*unmatched_path, kUnmatchedFile);
  files.open_for_writing(target_path, kTargetFile);

  // Each view that read_line returns dies at the next call on the table, and the map is read
  // while the source line is still needed, so the line and the source keyword are copied into
  // buffers that live for the whole pass: after the first few lines they no longer allocate.
  // The target keyword is used straight from the table: it is the entry's last read and is
  // copied into the output line before the table is called again.
  std::string line;
  std::string keyword;
  std::string output;

  // Both loops test for the end only after a read: an empty source or map is a read past its
  // end (62), never a quiet no-op.
  do {
    line.assign(files.read_line(kSourceFile));
    if (is_comment(line)) continue;
    screen.show_line(line);
    // Opened afresh for every line: a map edited during a long run counts from the next line on.
    files.open_for_reading(kMapName, kMapFile);
    bool matched = false;
    do {
      const EntryKind kind = entry_kind(files.read_line(kMapFile));
      keyword.assign(files.read_line(kMapFile));
      const std::string_view target_keyword = files.read_line(kMapFile);
      switch (kind) {
        case EntryKind::numeric:
          matched |= apply_numeric_entry(files, kTargetFile, line, keyword, target_keyword, output);
          break;
        case EntryKind::text:
          matched |= apply_text_entry(files, line, keyword, target_keyword, output);
          break;
        case EntryKind::other:
          break;
      }
    } while (!files.at_end(kMapFile));
    files.close(kMapFile);
    if (unmatched_path && !matched) files.write_line(kUnmatchedFile, line);
  } while (!files.at_end(kSourceFile));

  files.close_all();
}

}  // namespace veskar::converter
