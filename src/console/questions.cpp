#include "console/questions.hpp"

#include <optional>
#include <utility>

#include "console/answer_editor.hpp"
#include "lifecycle/failure.hpp"
#include "numtext/number_reader.hpp"
#include "numtext/single.hpp"

namespace veskar::console {

namespace {

constexpr std::string_view kRedoFromStart = "Redo from start";

// Only the blank counts here, not the tab or the line ends that the number reader passes over:
// the answer editor turns Tab into blanks and never takes 09h, 0Ah or 0Dh into an answer, so a
// wider set would change nothing.
constexpr char kBlank = ' ';

// Writes the prompt, reads one answer and makes the new line after Enter.
std::string prompt_and_read(Screen& screen, platform::KeySource& keys, std::string_view prompt,
                            SourceLocation where) {
  screen.write_bytes(prompt);
  // A prompt that filled its last column leaves the cursor in pending wrap, and the answer's
  // first cell is then column 1 of the next line. The editor takes its origin from the cursor,
  // so the wrap is made here, before the origin is fixed; otherwise an empty answer would make
  // its new line from the prompt's line. With output redirected the prompt went to standard
  // output; on the screen only answers and the new lines after them move the cursor, so it is
  // never in pending wrap there.
  if (screen.pending_wrap() && !screen.redirection().output) {
    screen.new_line();
  }
  std::string answer = read_answer_line(screen, keys, where);
  screen.answer_new_line();
  return answer;
}

void show_bad_answer(Screen& screen, std::optional<std::string_view> message) {
  if (message) {
    screen.new_line();
    screen.write_bytes(*message);
  }
  screen.new_line();
  screen.write_bytes(kRedoFromStart);
  screen.new_line();
}

bool only_blanks(std::string_view text) {
  return text.find_first_not_of(kBlank) == std::string_view::npos;
}

// A good number answer has a value; a bad one may carry the failure whose message is shown
// before "Redo from start".
struct NumberCheck {
  std::optional<float> value;
  FailureCode message = FailureCode::none;
};

NumberCheck check_number(std::string_view answer) {
  const numtext::ReadResult read = numtext::read_number(answer);
  if (read.failure != FailureCode::none) {
    return {std::nullopt, read.failure};
  }
  const auto single = numtext::round_to_single(read.value);
  if (single.overflow) {
    return {std::nullopt, FailureCode::overflow};
  }
  if (!only_blanks(answer.substr(read.end))) {
    return {};
  }
  return {single.value};
}

// The text of a text answer, or nothing for a bad answer.
std::optional<std::string> check_text(std::string_view answer) {
  const std::size_t start = answer.find_first_not_of(kBlank);
  if (start == std::string_view::npos) {
    return std::string{};
  }
  std::string_view rest = answer.substr(start);
  if (rest.front() == '"') {
    rest.remove_prefix(1);
    const std::size_t close = rest.find('"');
    if (close == std::string_view::npos) {
      return std::string{rest};
    }
    if (!only_blanks(rest.substr(close + 1))) {
      return std::nullopt;
    }
    return std::string{rest.substr(0, close)};
  }
  if (rest.find(',') != std::string_view::npos) {
    return std::nullopt;
  }
  // rest begins with a byte that is not a blank, so a last non-blank exists.
  return std::string{rest.substr(0, rest.find_last_not_of(kBlank) + 1)};
}

}  // namespace

float ask_for_number(Screen& screen, platform::KeySource& keys, std::string_view prompt,
                     SourceLocation where) {
  for (;;) {
    const std::string answer = prompt_and_read(screen, keys, prompt, where);
    const NumberCheck check = check_number(answer);
    if (check.value) {
      return *check.value;
    }
    std::optional<std::string_view> message;
    if (check.message != FailureCode::none) {
      message = message_text(check.message);
    }
    show_bad_answer(screen, message);
  }
}

std::string ask_for_text(Screen& screen, platform::KeySource& keys, std::string_view prompt,
                         SourceLocation where) {
  for (;;) {
    const std::string answer = prompt_and_read(screen, keys, prompt, where);
    if (std::optional<std::string> text = check_text(answer)) {
      return std::move(*text);
    }
    show_bad_answer(screen, std::nullopt);
  }
}

}  // namespace veskar::console
