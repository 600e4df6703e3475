#include "converter/conversion_pass.hpp"

#include <array>
#include <string>

#include "converter/map_cycle.hpp"

namespace veskar::converter {

namespace {

// What the pass makes of an entry: its line written to the target; a failure of its rule noted
// and thrown on, which ends the pass.
class TargetOutput {
 public:
  TargetOutput(textfile::FileTable& files, FailureRecord& record)
      : files_(files), record_(record) {}

  void write(const AppliedEntry&, std::string_view, std::string_view made) {
    files_.write_line(kTargetFile, made);
  }
  [[noreturn]] void fail(const AppliedEntry& entry, std::string_view line, const Failure& raised) {
    note_entry_failure(record_, files_, raised, entry, line);
    throw;
  }

 private:
  textfile::FileTable& files_;
  FailureRecord& record_;
};

}  // namespace

void conversion_pass(textfile::FileTable& files, console::Screen& screen,
                     std::string_view source_path, std::string_view target_path,
                     std::optional<std::string_view> unmatched_path, FailureRecord& record) {
  files.open_for_reading(source_path, kSourceFile);
  // The map is not open while the target is opened, but it is read for every line: a target
  // that is the map would empty it at the first flush.
  files.protect_from_writing(kMapName);
  // Neither file to write is opened before both have passed the guard: a target refused for
  // being the unmatched file (or the source) leaves the unmatched file as it was.
  const textfile::WritingOpen target(target_path, kTargetFile);
  if (unmatched_path) {
    const textfile::WritingOpen unmatched(*unmatched_path, kUnmatchedFile);
    files.open_for_writing(std::array{unmatched, target});
  } else {
    files.open_for_writing(std::array{target});
  }

  // The line read_line returns dies at the next call on the table, and the map is read while
  // the source line is still needed, so it is copied into a buffer that lives for the whole pass.
  std::string line;
  MapCycle map;
  TargetOutput output(files, record);

  // The loop tests for the end only after a read: an empty source is a read past its end (62),
  // never a quiet no-op.
  do {
    line.assign(files.read_line(kSourceFile));
    if (is_comment(line)) continue;
    screen.show_line(line);
    const bool matched = map.apply(files, line, output);
    if (unmatched_path && !matched) files.write_line(kUnmatchedFile, line);
  } while (!files.at_end(kSourceFile));

  files.close_all();
}

void conversion_pass(textfile::FileTable& files, console::Screen& screen,
                     std::string_view source_path, std::string_view target_path,
                     std::optional<std::string_view> unmatched_path) {
  FailureRecord unnoted;
  conversion_pass(files, screen, source_path, target_path, unmatched_path, unnoted);
}

}  // namespace veskar::converter
