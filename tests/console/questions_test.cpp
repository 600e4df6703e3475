#include "console/questions.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen.hpp"
#include "lifecycle/failure.hpp"
#include "numtext/bit_cast.hpp"
#include "support/recording_display.hpp"
#include "support/scripted_keys.hpp"

namespace veskar::console {
namespace {

using platform::Key;
using testing::RecordingDisplay;
using testing::RecordingSink;
using testing::ScriptedKeys;

constexpr std::string_view kLanguagePrompt = "Select Language (0 = Italian, 1 = English):";
constexpr std::string_view kPathPrompt = " : ";
constexpr std::string_view kRedo = "Redo from start";
constexpr int kWidth = 80;
constexpr int kHeight = 25;

std::uint32_t bits(float value) {
  return bit_cast<std::uint32_t>(value);
}

// A console on a cleared 80 x 25 screen, as the conversion run has it when it asks.
class QuestionTest : public ::testing::Test {
 protected:
  explicit QuestionTest(Redirection redirection = {}) : screen_(display_, out_, redirection) {
    screen_.clear();
  }

  // One screen line as the display shows it, compared over its whole width.
  void expect_line(int line, std::string_view text) {
    SCOPED_TRACE("line " + std::to_string(line));
    std::string padded(text);
    padded.resize(static_cast<std::size_t>(kWidth), ' ');
    EXPECT_EQ(display_.row(line), padded);
  }

  void expect_cursor(int line, int column) {
    EXPECT_EQ(screen_.line(), line);
    EXPECT_EQ(screen_.column(), column);
  }

  RecordingDisplay display_{kWidth, kHeight};
  RecordingSink out_;
  Screen screen_;
  ScriptedKeys keys_;
};

// --- ask for a number ----------------------------------------------------------------------

enum class Outcome { good, bad, message };

struct NumberCase {
  std::string_view answer;
  Outcome outcome;
  std::uint32_t value_bits = 0;   // good: the single returned, bit for bit
  std::string_view message = {};  // message: the line shown before "Redo from start"
};

const NumberCase kNumberCases[] = {
    {"", Outcome::good, 0x00000000},
    {"    ", Outcome::good, 0x00000000},
    {" 1 ", Outcome::good, 0x3F800000},
    {"1 2", Outcome::good, 0x41400000},
    {"+1", Outcome::good, 0x3F800000},
    {"1.0", Outcome::good, 0x3F800000},
    {"1E0", Outcome::good, 0x3F800000},
    {"&H1", Outcome::good, 0x3F800000},
    {"1%", Outcome::good, 0x3F800000},
    {"1!", Outcome::good, 0x3F800000},
    {"1% ", Outcome::good, 0x3F800000},
    {"-7", Outcome::good, 0xC0E00000},
    // A lone exponent letter, sign or point is a number without digits: positive zero.
    {"e", Outcome::good, 0x00000000},
    {"D", Outcome::good, 0x00000000},
    {"-", Outcome::good, 0x00000000},
    {"+", Outcome::good, 0x00000000},
    {".", Outcome::good, 0x00000000},
    // Rounding to single: the nearest single, the largest finite one, a subnormal, signed zeros.
    {"3.4E38", Outcome::good, 0x7F7FC99E},
    {"3.4028235E38", Outcome::good, 0x7F7FFFFF},
    {"-3.4028235E38", Outcome::good, 0xFF7FFFFF},
    {"1E-45", Outcome::good, 0x00000001},
    {"1E-50", Outcome::good, 0x00000000},
    {"-1E-50", Outcome::good, 0x80000000},
    // Something other than blanks after the number.
    {"abc", Outcome::bad},
    {"12abc", Outcome::bad},
    {"1,2", Outcome::bad},
    {"2:332", Outcome::bad},
    {"&H 1", Outcome::bad},
    {"english", Outcome::bad},
    {"1 x", Outcome::bad},
    // The failures of the number reader and the overflow of single precision come first.
    {"5.5%", Outcome::message, 0, "Type mismatch"},
    {"%", Outcome::message, 0, "Type mismatch"},
    {"1D400", Outcome::message, 0, "Overflow"},
    {"1E39", Outcome::message, 0, "Overflow"},
    {"-1E39", Outcome::message, 0, "Overflow"},
    {"3.4028236E38", Outcome::message, 0, "Overflow"},
    {"1E39x", Outcome::message, 0, "Overflow"},
    {"5.5%x", Outcome::message, 0, "Type mismatch"},
};

TEST_F(QuestionTest, NumberAnswersAreCheckedAndBadOnesAskedAgain) {
  for (const NumberCase& c : kNumberCases) {
    SCOPED_TRACE("answer <" + std::string(c.answer) + ">");
    screen_.clear();
    ScriptedKeys keys;
    keys.type(c.answer).type("\r");
    if (c.outcome != Outcome::good) keys.type("7\r");

    const float value = ask_for_number(screen_, keys, kLanguagePrompt);
    screen_.flush();
    EXPECT_EQ(keys.left(), 0U);

    const std::string first = std::string(kLanguagePrompt) + std::string(c.answer);
    expect_line(1, first);
    expect_line(2, "");
    const std::string again = std::string(kLanguagePrompt) + "7";
    switch (c.outcome) {
      case Outcome::good:
        EXPECT_EQ(bits(value), c.value_bits);
        expect_cursor(2, 1);
        break;
      case Outcome::bad:
        EXPECT_EQ(bits(value), bits(7.0F));
        expect_line(3, kRedo);
        expect_line(4, again);
        expect_cursor(5, 1);
        break;
      case Outcome::message:
        EXPECT_EQ(bits(value), bits(7.0F));
        expect_line(3, c.message);
        expect_line(4, kRedo);
        expect_line(5, again);
        expect_cursor(6, 1);
        break;
    }
  }
}

// The screen after one answer, while the question waits for the next: lines 1 to 5 of a cleared
// screen. The script runs out where the user would still be typing, so the editor raises the end
// of input, which no question catches.
TEST_F(QuestionTest, ScreenLinesWhileTheQuestionIsAskedAgain) {
  const std::string prompt(kLanguagePrompt);
  const int editor_column = static_cast<int>(prompt.size()) + 1;
  struct Case {
    std::string_view answer;
    std::vector<std::string> lines;  // lines 1 to 5
    int editor_line;
  };
  const Case cases[] = {
      {"abc", {prompt + "abc", "", std::string(kRedo), prompt, ""}, 4},
      {"1E39", {prompt + "1E39", "", "Overflow", std::string(kRedo), prompt}, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("answer <" + std::string(c.answer) + ">");
    screen_.clear();
    ScriptedKeys keys;
    keys.type(c.answer).type("\r").end_of_input();
    try {
      ask_for_number(screen_, keys, kLanguagePrompt);
      ADD_FAILURE() << "the question returned on a bad answer";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.code(), FailureCode::input_past_end_of_file);
    }
    screen_.flush();
    for (int line = 1; line <= 5; ++line) expect_line(line, c.lines[line - 1]);
    expect_cursor(c.editor_line, editor_column);
  }
}

TEST_F(QuestionTest, AGoodNumberLeavesTheNextOutputOnTheLineBelow) {
  keys_.type("1\r");
  EXPECT_EQ(bits(ask_for_number(screen_, keys_, kLanguagePrompt)), bits(1.0F));
  screen_.show_line("next output");
  screen_.flush();
  expect_line(1, std::string(kLanguagePrompt) + "1");
  expect_line(2, "next output");
  for (int line = 3; line <= 5; ++line) expect_line(line, "");
}

// A bad answer is followed by as many more as the user types; nothing counts them.
TEST_F(QuestionTest, ANumberIsAskedAgainAsOftenAsNeeded) {
  for (int i = 0; i < 30; ++i) keys_.type("x\r");
  keys_.type("42\r");
  EXPECT_EQ(bits(ask_for_number(screen_, keys_, kPathPrompt)), bits(42.0F));
  screen_.flush();
  // 30 bad rounds of three lines each scrolled the text window; the last rounds stand at its end.
  expect_line(kHeight - 1, "");
  expect_line(kHeight - 2, std::string(kPathPrompt) + "42");
  expect_line(kHeight - 3, kRedo);
  expect_line(kHeight - 4, "");
  expect_line(kHeight - 5, std::string(kPathPrompt) + "x");
}

// --- ask for a text ------------------------------------------------------------------------

struct TextCase {
  std::string_view answer;
  std::optional<std::string_view> text;  // nothing: a bad answer
};

const TextCase kTextCases[] = {
    {R"(  \BINK\BINKLEY.CFG   )", R"(\BINK\BINKLEY.CFG)"},
    {"", ""},
    {"     ", ""},
    {"a b  ", "a b"},
    {"a,b", std::nullopt},
    {"ab,", std::nullopt},
    {",", std::nullopt},
    {R"("a,b")", "a,b"},
    {R"(" a ")", " a "},
    {R"(  " a "  )", " a "},
    {R"("")", ""},
    {R"("ab"c)", std::nullopt},
    {R"("ab",c)", std::nullopt},
    {R"(ab"c)", R"(ab"c)"},
    {R"(ab"c,d")", std::nullopt},
    {R"("abc)", "abc"},
    {R"(  "a, b  )", "a, b  "},
};

TEST_F(QuestionTest, TextAnswersAreCheckedAndBadOnesAskedAgain) {
  for (const TextCase& c : kTextCases) {
    SCOPED_TRACE("answer <" + std::string(c.answer) + ">");
    screen_.clear();
    ScriptedKeys keys;
    keys.type(c.answer).type("\r");
    if (!c.text) keys.type("x\r");

    const std::string text = ask_for_text(screen_, keys, kPathPrompt);
    screen_.flush();
    EXPECT_EQ(keys.left(), 0U);

    expect_line(1, std::string(kPathPrompt) + std::string(c.answer));
    expect_line(2, "");
    if (c.text) {
      EXPECT_EQ(text, *c.text);
      expect_cursor(2, 1);
    } else {
      EXPECT_EQ(text, "x");
      expect_line(3, kRedo);
      expect_line(4, std::string(kPathPrompt) + "x");
      expect_cursor(5, 1);
    }
  }
}

// Every byte that the editor takes into an answer, but the comma and the double quote, comes
// back as it was typed, the bytes from 80h on included.
TEST_F(QuestionTest, TextAnswerKeepsEveryByteOfThePlainForm) {
  std::string answer;
  for (int byte = 0x21; byte <= 0xFF; ++byte) {
    if (byte != ',' && byte != '"') answer += static_cast<char>(byte);
  }
  keys_.type(answer + "\r");
  EXPECT_EQ(ask_for_text(screen_, keys_, kPathPrompt), answer);
}

// --- where the answer stands -----------------------------------------------------------------

// A prompt that fills its line to the last column leaves the cursor in pending wrap: the answer
// starts in column 1 of the next line, and the new line after Enter is made from there.
TEST_F(QuestionTest, PromptEndingInTheLastColumnPutsTheAnswerOnTheNextLine) {
  const std::string prompt(static_cast<std::size_t>(kWidth), 'p');
  for (const std::string_view answer : {"5", ""}) {
    SCOPED_TRACE("answer <" + std::string(answer) + ">");
    screen_.clear();
    ScriptedKeys keys;
    keys.type(answer).type("\r");
    ask_for_number(screen_, keys, prompt);
    screen_.flush();
    expect_line(1, prompt);
    expect_line(2, answer);
    expect_line(3, "");
    expect_cursor(3, 1);
  }
}

// The same on the last line of the text window, where the wrap scrolls before the answer.
TEST_F(QuestionTest, PromptEndingInTheLastColumnOfTheTextWindowScrollsFirst) {
  const std::string prompt(static_cast<std::size_t>(kWidth), 'p');
  screen_.set_cursor(kHeight - 1, 1);
  keys_.type("ab\r");
  EXPECT_EQ(ask_for_text(screen_, keys_, prompt), "ab");
  screen_.flush();
  expect_line(kHeight - 3, prompt);
  expect_line(kHeight - 2, "ab");
  expect_line(kHeight - 1, "");
  expect_cursor(kHeight - 1, 1);
}

// An answer over two screen lines, ended with the cursor moved back to the first: the new line
// is made from the cursor's line, so the next output starts right below it, over the answer's
// second line.
TEST_F(QuestionTest, NewLineAfterEnterIsMadeFromTheCursorsLine) {
  const std::string answer(100, 'a');
  keys_.type(answer).scan(platform::scan::kHome).press(Key::byte(platform::key_byte::kEnter));
  EXPECT_EQ(ask_for_text(screen_, keys_, kPathPrompt), answer);
  expect_cursor(2, 1);
  screen_.show_line("next");
  screen_.flush();
  expect_line(1, std::string(kPathPrompt) + answer.substr(0, kWidth - kPathPrompt.size()));
  const std::string rest = answer.substr(kWidth - kPathPrompt.size());
  expect_line(2, "next" + rest.substr(4));
  expect_line(3, "");
}

// --- what the questions do not catch -----------------------------------------------------------

TEST_F(QuestionTest, BreakWhileTypingEndsTheQuestion) {
  keys_.type("12\x03");
  try {
    ask_for_number(screen_, keys_, kLanguagePrompt);
    ADD_FAILURE() << "the question returned after a break";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.code(), FailureCode::break_end);
  }
}

// --- redirected standard output --------------------------------------------------------------

class RedirectedOutputQuestionTest : public QuestionTest {
 protected:
  RedirectedOutputQuestionTest() : QuestionTest(Redirection{false, true}) {}
};

// The prompt and the messages go to standard output with CR LF; the echo of the answer stays on
// the screen, and the new line after Enter goes to both.
TEST_F(RedirectedOutputQuestionTest, PromptAndMessagesGoToStandardOutput) {
  keys_.type("abc\r1E39\r3\r");
  EXPECT_EQ(bits(ask_for_number(screen_, keys_, kPathPrompt)), bits(3.0F));
  screen_.flush();
  EXPECT_EQ(out_.bytes(),
            " : \r\n"
            "\r\nRedo from start\r\n"
            " : \r\n"
            "\r\nOverflow\r\nRedo from start\r\n"
            " : \r\n");
  expect_line(1, "abc");
  expect_line(2, "1E39");
  expect_line(3, "3");
  expect_line(4, "");
  expect_cursor(4, 1);
}

TEST_F(RedirectedOutputQuestionTest, TextQuestionWritesOnlyPromptsAndMessages) {
  keys_.type("a,b\r\"a,b\"\r");
  EXPECT_EQ(ask_for_text(screen_, keys_, kPathPrompt), "a,b");
  EXPECT_EQ(out_.bytes(), " : \r\n\r\nRedo from start\r\n : \r\n");
}

}  // namespace
}  // namespace veskar::console
