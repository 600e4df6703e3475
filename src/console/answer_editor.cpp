#include "console/answer_editor.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "console/control_bytes.hpp"
#include "lifecycle/failure.hpp"
#include "platform/signals.hpp"

namespace veskar::console {
namespace {

using platform::CursorShape;
using platform::Key;
namespace scan = platform::scan;

// Characters already waiting in the type-ahead are taken together, this many at most, and drawn
// once.
constexpr std::size_t kGroupLimit = 16;

enum class Action : std::uint8_t {
  drop,  // taken, nothing happens
  character,
  enter,
  backspace,
  del,
  tab,
  erase,
  home,
  end,
  left,
  right,
  word_left,
  word_right,
  cut_rest,
  switch_mode,
  function_keys,
  line_feed,  // Ctrl+J: nothing, but back to overwrite
  ignore,     // the function keys: nothing
  bell,
  stop,  // Ctrl+C, Ctrl+Break
};

enum class Mode : std::uint8_t { overwrite, insert };

// The keys with a character byte below 20h; every byte from 20h up is a character.
constexpr std::array<Action, 0x20> kControlActions = {
    Action::drop,           // 00h never comes as a character key
    Action::character,      // 01h Ctrl+A
    Action::word_left,      // 02h Ctrl+B
    Action::stop,           // 03h Ctrl+C
    Action::character,      // 04h Ctrl+D
    Action::cut_rest,       // 05h Ctrl+E
    Action::word_right,     // 06h Ctrl+F
    Action::bell,           // 07h Ctrl+G
    Action::backspace,      // 08h Backspace, Ctrl+H
    Action::tab,            // 09h Tab, Ctrl+I
    Action::line_feed,      // 0Ah Ctrl+J, Ctrl+Enter
    Action::home,           // 0Bh Ctrl+K
    Action::bell,           // 0Ch Ctrl+L
    Action::enter,          // 0Dh Enter, Ctrl+M
    Action::end,            // 0Eh Ctrl+N
    Action::character,      // 0Fh Ctrl+O
    Action::character,      // 10h Ctrl+P
    Action::character,      // 11h Ctrl+Q
    Action::switch_mode,    // 12h Ctrl+R
    Action::character,      // 13h Ctrl+S
    Action::function_keys,  // 14h Ctrl+T
    Action::erase,          // 15h Ctrl+U
    Action::character,      // 16h Ctrl+V
    Action::character,      // 17h Ctrl+W
    Action::character,      // 18h Ctrl+X
    Action::character,      // 19h Ctrl+Y
    Action::character,      // 1Ah Ctrl+Z
    Action::erase,          // 1Bh Esc
    Action::right,          // 1Ch Ctrl+Backslash
    Action::left,           // 1Dh Ctrl+]
    Action::bell,           // 1Eh Ctrl+6
    Action::bell,           // 1Fh Ctrl+-
};

// The two-byte keys by scan code; a scan code not named here is dropped.
constexpr std::array<Action, 256> make_scan_actions() {
  std::array<Action, 256> table{};
  auto set = [&table](std::uint8_t first, std::uint8_t last, Action action) {
    for (std::size_t code = first; code <= last; ++code) table[code] = action;
  };
  table[scan::kDelete] = Action::del;
  table[scan::kHome] = Action::home;
  table[scan::kEnd] = Action::end;
  table[scan::kLeft] = Action::left;
  table[scan::kRight] = Action::right;
  table[scan::kCtrlLeft] = Action::word_left;
  table[scan::kCtrlRight] = Action::word_right;
  table[scan::kCtrlEnd] = Action::cut_rest;
  table[scan::kInsert] = Action::switch_mode;
  set(scan::kF1, scan::kF10, Action::ignore);
  set(scan::kF11, scan::kF12, Action::ignore);
  // The moves without a meaning here, and Ctrl+PrtSc and Ctrl+2.
  for (const std::uint8_t code : {scan::kUp, scan::kDown, scan::kCtrlHome, scan::kCtrlPageDown,
                                  scan::kPageUp, scan::kPageDown, scan::kCtrlPageUp,
                                  scan::kShiftTab, scan::kCtrlPrintScreen, scan::kCtrl2}) {
    table[code] = Action::bell;
  }
  set(scan::kAlt1, scan::kAltEquals, Action::bell);
  set(scan::kAltQ, scan::kAltP, Action::bell);
  set(scan::kAltA, scan::kAltL, Action::bell);
  set(scan::kAltZ, scan::kAltM, Action::bell);
  set(scan::kShiftF1, scan::kAltF10, Action::bell);  // Shift, Ctrl and Alt with F1 to F10
  set(scan::kShiftF11, scan::kAltF12, Action::bell);
  return table;
}
constexpr std::array<Action, 256> kScanActions = make_scan_actions();

Action action_of(Key key) {
  if (key.is_break()) return Action::stop;
  if (key.is_two_byte()) return kScanActions[key.scan];
  if (key.character >= 0x20) return Action::character;
  return kControlActions[key.character];
}

Mode mode_after(Action action, Mode mode) {
  switch (action) {
    case Action::erase:
    case Action::home:
    case Action::end:
    case Action::left:
    case Action::right:
    case Action::word_left:
    case Action::word_right:
    case Action::cut_rest:
    case Action::line_feed:
      return Mode::overwrite;
    case Action::switch_mode:
      return mode == Mode::overwrite ? Mode::insert : Mode::overwrite;
    default:
      return mode;
  }
}

// Words for the word moves are runs of ASCII letters and digits only.
bool in_word(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

class AnswerEditor {
 public:
  AnswerEditor(Screen& screen, platform::KeySource& keys, SourceLocation where)
      : screen_(screen),
        keys_(keys),
        where_(where),
        width_(screen.width()),
        last_line_(screen.height() - 1),
        origin_line_(screen.line()),
        origin_offset_(screen.column() - 1),
        scrolls_seen_(screen.scrolls()),
        // Redirected standard input is read one byte at a time, so there is no group to take.
        grouping_(!screen.redirection().input),
        // With both sides redirected there is no console to echo on.
        echo_(!(screen.redirection().input && screen.redirection().output)) {}

  std::string run() {
    for (;;) {
      const Key key = next_key();
      const Action action = action_of(key);
      // The cursor stays on the edit position: the question makes its new line from there.
      if (action == Action::enter) return answer_;
      act(action, key);
      mode_ = mode_after(action, mode_);
      place_cursor();
    }
  }

 private:
  Key next_key() {
    if (pending_) {
      const Key key = *pending_;
      pending_.reset();
      return key;
    }
    if (echo_) {
      screen_.show_cursor(mode_ == Mode::overwrite ? CursorShape::underline
                                                   : CursorShape::half_block);
    }
    screen_.flush();
    const std::optional<Key> key = keys_.take(true);
    if (echo_) screen_.hide_cursor();
    if (!key) raise_failure(FailureCode::input_past_end_of_file, where_);
    return *key;
  }

  void act(Action action, Key key) {
    const std::size_t length = answer_.size();
    switch (action) {
      case Action::character:
        type(take_group(key.character));
        break;
      case Action::backspace:
        if (length == 0) break;
        if (position_ > 0) --position_;
        answer_.erase(position_, 1);
        redraw(position_, length);
        break;
      case Action::del:
        if (position_ == length) break;
        answer_.erase(position_, 1);
        redraw(position_, length);
        break;
      case Action::tab: {
        // Blanks up to the next stop of the answer, eight places apart as the screen's stops.
        const auto width = static_cast<std::size_t>(kTabWidth);
        type(std::string(width - position_ % width, ' '));
        break;
      }
      case Action::erase:
        answer_.clear();
        position_ = 0;
        redraw(0, length);
        break;
      case Action::home:
        position_ = 0;
        break;
      case Action::end:
        position_ = length;
        break;
      case Action::left:
        if (position_ > 0) --position_;
        break;
      case Action::right:
        if (position_ < length) {
          ++position_;
        } else {
          type(" ");
        }
        break;
      case Action::word_left:
        while (position_ > 0 && !in_word(answer_[position_ - 1])) --position_;
        while (position_ > 0 && in_word(answer_[position_ - 1])) --position_;
        break;
      case Action::word_right:
        while (position_ < length && in_word(answer_[position_])) ++position_;
        while (position_ < length && !in_word(answer_[position_])) ++position_;
        break;
      case Action::cut_rest:
        answer_.resize(position_);
        redraw(position_, length);
        break;
      case Action::function_keys:
        screen_.toggle_function_key_line();
        break;
      case Action::bell:
        screen_.bell();
        break;
      case Action::stop:
        // "*Break*" goes right behind the answer, so the cursor is put there first.
        position_ = length;
        place_cursor();
        raise_failure(FailureCode::break_end);
      case Action::enter:
      case Action::switch_mode:
      case Action::line_feed:
      case Action::ignore:
      case Action::drop:
        break;
    }
  }

  // The first character and the characters that wait behind it, up to the group's limit. The
  // first key that is not a character ends the group and is kept for the next turn.
  std::string take_group(std::uint8_t first) {
    std::string group(1, static_cast<char>(first));
    while (grouping_ && group.size() < kGroupLimit) {
      const std::optional<Key> key = keys_.take(false);
      if (!key) break;
      if (action_of(*key) != Action::character) {
        pending_ = key;
        break;
      }
      group += static_cast<char>(key->character);
    }
    return group;
  }

  // Bytes taken as characters in the current mode, all or none: when they would make the answer
  // longer than its limit, one bell and the answer stays as it was.
  void type(std::string_view bytes) {
    const std::size_t length = answer_.size();
    const std::size_t grown =
        mode_ == Mode::insert ? length + bytes.size() : std::max(length, position_ + bytes.size());
    if (grown > kMaxAnswer) {
      screen_.bell();
      return;
    }
    if (mode_ == Mode::insert) {
      answer_.insert(position_, bytes);
    } else {
      answer_.replace(position_, std::min(bytes.size(), length - position_), bytes);
    }
    redraw(position_, length);
    position_ += bytes.size();
  }

  struct Place {
    int line;
    int column;
  };

  // The screen cell of the answer's byte at `index`, counted from the origin; the line can lie
  // above the screen once the origin has scrolled off, or one below the text window for the cell
  // behind a last byte in column W.
  Place cell_of(std::size_t index) const {
    const long offset = static_cast<long>(origin_offset_) + static_cast<long>(index);
    return {origin_line_ + static_cast<int>(offset / width_),
            static_cast<int>(offset % width_) + 1};
  }

  // Puts the screen cursor on the cell of the answer's byte at `index`. The cell behind a last
  // byte in column W is reached the way writing that byte reached it: the cursor stays in
  // pending wrap, and only a byte written later makes the new line (and scrolls the window when
  // that byte was on its last line). `behind_end` asks for that form also where the next line
  // exists, so that the new line after Enter follows the answer with no empty line between.
  void move_to(std::size_t index, bool behind_end) {
    const Place place = cell_of(index);
    const bool after_wrap =
        place.column == 1 && (origin_offset_ > 0 || index > 0) && place.line >= 2;
    if (after_wrap && (behind_end || place.line > last_line_)) {
      const int line = place.line - 1;
      screen_.set_cursor(line, width_);
      screen_.echo_glyph(screen_.cell(line, width_).byte);
      return;
    }
    screen_.set_cursor(std::max(place.line, 1), place.column);
  }

  // Writes the answer again from byte `from` to its end, and blanks the cells that a deletion
  // freed behind it (the answer had `old_length` bytes).
  void redraw(std::size_t from, std::size_t old_length) {
    if (!echo_) return;
    const std::size_t end = std::max(answer_.size(), old_length);
    // Bytes whose line has scrolled off the top stay unwritten.
    const long above = (1L - origin_line_) * width_ - origin_offset_;
    if (above > 0) from = std::max(from, static_cast<std::size_t>(above));
    if (from >= end) return;
    move_to(from, false);
    for (std::size_t i = from; i < end; ++i) {
      screen_.echo_glyph(i < answer_.size() ? static_cast<std::uint8_t>(answer_[i]) : ' ');
    }
    // The window scrolled under the answer: its origin went up with it.
    const std::uint64_t scrolls = screen_.scrolls();
    origin_line_ -= static_cast<int>(scrolls - scrolls_seen_);
    scrolls_seen_ = scrolls;
  }

  void place_cursor() {
    if (echo_) move_to(position_, position_ == answer_.size());
  }

  Screen& screen_;
  platform::KeySource& keys_;
  const SourceLocation where_;
  const int width_;
  const int last_line_;  // the text window's last line
  int origin_line_;      // can go below 1 when the answer scrolls its first line away
  int origin_offset_;    // column - 1 of the answer's first cell; W in pending wrap
  std::uint64_t scrolls_seen_;
  const bool grouping_;
  const bool echo_;
  std::string answer_;
  std::size_t position_ = 0;
  Mode mode_ = Mode::overwrite;
  std::optional<Key> pending_;
};

}  // namespace

std::string read_answer_line(Screen& screen, platform::KeySource& keys, SourceLocation where) {
  // Here, and only here, Ctrl+Break has a meaning: the interrupt signal that stands for it.
  const platform::InterruptIsBreakKey break_key;
  return AnswerEditor(screen, keys, where).run();
}

}  // namespace veskar::console
