/*
 * Puts the banner and the notice on the screen, asks the language and the two paths, and hands
 * both answers to conversion_pass. Before each question the record's question field is set, so
 * that a failure while an answer is awaited can be told by its question. The field goes back to
 * none before the pass begins.
 */
#include "converter/conversion_run.hpp"

#include <string>

#include "console/keyboard.hpp"
#include "console/questions.hpp"
#include "converter/conversion_pass.hpp"

namespace veskar::converter {
namespace {

template <std::size_t N>
void show_lines(console::Screen& screen, const std::array<std::string_view, N>& lines) {
  for (std::string_view line : lines) screen.show_line(line);
}

}  // namespace

void conversion_run(console::Screen& screen, platform::KeySource& keys, textfile::FileTable& files,
                    std::optional<std::string_view> unmatched_path, FailureRecord& record) {
  screen.clear();
  show_lines(screen, kBanner);
  record.question = Question::language;
  const float language = console::ask_for_number(screen, keys, kLanguagePrompt);
  screen.show_line("");
  screen.show_line("");
  screen.bell();
  // Numeric comparisons of the single-precision value, both made: -0 counts as 0.
  if (language == 0.0f) show_lines(screen, kItalianNotice);
  // Another number, such as 2, shows no notice, and the run goes on all the same.
  if (language == 1.0f) show_lines(screen, kEnglishNotice);
  screen.flush();  // the notice must be on the screen before the wait
  console::wait_for_key(keys);

  screen.clear();
  screen.show_line(kEnter);
  screen.show_line("");
  screen.show_line(kSourcePrompt);
  record.question = Question::source;
  const std::string source = console::ask_for_text(screen, keys, kPathPrompt);
  // Noted before the target is asked for, so a failure from there on can still name the source.
  record.source.assign(source);
  screen.show_line(kTargetPrompt);
  record.question = Question::target;
  const std::string target = console::ask_for_text(screen, keys, kPathPrompt);
  record.question = Question::none;
  conversion_pass(files, screen, source, target, unmatched_path, record);
}

}  // namespace veskar::converter
