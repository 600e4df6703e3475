#include "platform/key_decoder.hpp"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "platform/cp437.hpp"

namespace veskar::platform {
namespace {

using key_byte::kBackspace;
using key_byte::kEsc;

using Named = NamedKey;

// xterm's modifier parameter is 1 plus the bits Shift 1, Alt 2, Ctrl 4 (Meta 8).
using modifier::kShift;

// Sequences ending in a letter: CSI or SS3, optionally with "1;m".
struct LetterForm {
  char final_byte;
  Named named;
};
constexpr std::array<LetterForm, 10> kLetterForms = {{
    {'A', Named::up},
    {'B', Named::down},
    {'C', Named::right},
    {'D', Named::left},
    {'H', Named::home},
    {'F', Named::end},
    {'P', Named::f1},
    {'Q', Named::f2},
    {'R', Named::f3},
    {'S', Named::f4},
}};

// CSI n ~ and CSI n;m ~: xterm, VTE and tmux (1~ and 4~ for Home and End), rxvt (7~ and 8~),
// old xterm (11~ to 15~ for F1 to F5), and the Linux console's Shift+F1 to Shift+F10, which it
// sends as F11 to F20 (so Shift+F1 and Shift+F2 look like F11 and F12).
struct TildeForm {
  int number;
  Named named;
  unsigned implied;
};
constexpr std::array<TildeForm, 28> kTildeForms = {{
    {1, Named::home, 0},      {2, Named::insert, 0},   {3, Named::del, 0},
    {4, Named::end, 0},       {5, Named::page_up, 0},  {6, Named::page_down, 0},
    {7, Named::home, 0},      {8, Named::end, 0},      {11, Named::f1, 0},
    {12, Named::f2, 0},       {13, Named::f3, 0},      {14, Named::f4, 0},
    {15, Named::f5, 0},       {17, Named::f6, 0},      {18, Named::f7, 0},
    {19, Named::f8, 0},       {20, Named::f9, 0},      {21, Named::f10, 0},
    {23, Named::f11, 0},      {24, Named::f12, 0},     {25, Named::f3, kShift},
    {26, Named::f4, kShift},  {28, Named::f5, kShift}, {29, Named::f6, kShift},
    {31, Named::f7, kShift},  {32, Named::f8, kShift}, {33, Named::f9, kShift},
    {34, Named::f10, kShift},
}};

// The keypad in application mode (left on by a program that ended badly) sends SS3 and a
// letter for its digits and operators; they stay the characters printed on the keys.
constexpr std::string_view kKeypadFinals = "pqrstuvwxyjklmnoXM";
constexpr std::string_view kKeypadCharacters = "0123456789*+,-./=\r";

// Alt with a letter or digit: ESC and the key. The PC codes follow the rows of the keyboard.
std::uint8_t alt_scan(std::uint8_t byte) {
  struct Row {
    std::string_view keys;
    std::uint8_t first;
  };
  static constexpr std::array<Row, 4> kRows = {{{"qwertyuiop", scan::kAltQ},
                                                {"asdfghjkl", scan::kAltA},
                                                {"zxcvbnm", scan::kAltZ},
                                                {"1234567890-=", scan::kAlt1}}};
  const char key = ascii_lower(static_cast<char>(byte));
  for (const Row& row : kRows) {
    const std::size_t at = row.keys.find(key);
    if (at != std::string_view::npos) return static_cast<std::uint8_t>(row.first + at);
  }
  return 0;
}

// The numbers of a parameter string "n;m"; empty when it holds anything else (private markers,
// sub-parameters, intermediates, more than two numbers).
std::optional<std::array<int, 2>> numbers(std::string_view params, int& count) {
  std::array<int, 2> values{0, 0};
  count = 0;
  if (params.empty()) return values;
  std::size_t index = 0;
  for (char c : params) {
    if (c == ';') {
      if (++index >= values.size()) return std::nullopt;
      continue;
    }
    if (c < '0' || c > '9') return std::nullopt;
    values[index] = values[index] * 10 + (c - '0');
    if (values[index] > 9999) return std::nullopt;
  }
  count = static_cast<int>(index) + 1;
  return values;
}

// The modifier bits of xterm's parameter m (1 to 16); nullopt for a value no terminal sends.
std::optional<unsigned> modifier_bits(int m) {
  if (m == 0) m = 1;
  if (m < 1 || m > 16) return std::nullopt;
  return static_cast<unsigned>(m - 1);
}

}  // namespace

KeyDecoder::KeyDecoder(std::uint8_t erase, const TypedBytes& typed)
    : erase_(erase), typed_(typed) {}

std::optional<Key> KeyDecoder::next() {
  if (keys_.empty()) return std::nullopt;
  const Key key = keys_.front();
  keys_.pop_front();
  return key;
}

void KeyDecoder::reset() {
  keys_.clear();
  start_over();
  utf8_left_ = 0;
}

void KeyDecoder::feed(std::uint8_t byte) {
  switch (state_) {
    case State::ground:
      ground(byte);
      return;
    case State::escape:
      if (byte == '[') {
        state_ = State::csi;
      } else if (byte == 'O') {
        state_ = State::ss3;
      } else if (byte == kEsc) {
        // Esc pressed twice, or Esc before a key that sends a sequence: the first is Esc.
        emit(Key::byte(kEsc));
      } else {
        // Alt with a key the PC gives no Alt code (Alt+Enter, Alt+punctuation): dropped.
        if (const std::uint8_t code = alt_scan(byte)) emit(Key::two_byte(code));
        start_over();
      }
      return;
    case State::csi:
    case State::ss3:
      if (state_ == State::csi && params_.empty() && byte == '[') {
        // The Linux console's F1 to F5 are ESC [ [ and a letter; '[' would end a plain CSI.
        state_ = State::csi_bracket;
      } else if (byte >= 0x20 && byte <= 0x3F) {
        params_ += static_cast<char>(byte);
        if (params_.size() + 2 > kMaxSequence) {
          params_.clear();
          state_ = State::skip;
        }
      } else if (byte >= 0x40 && byte <= 0x7E) {
        if (state_ == State::csi) {
          finish_csi(byte);
        } else {
          finish_ss3(byte);
        }
        start_over();
      } else {
        // A control byte or a non-ASCII byte cuts the sequence off: it is dropped, and the byte
        // counts on its own.
        start_over();
        ground(byte);
      }
      return;
    case State::skip:
      if (byte >= 0x40 && byte <= 0x7E) {
        start_over();
      } else if (byte < 0x20 || byte > 0x7E) {
        start_over();
        ground(byte);
      }
      return;
    case State::csi_bracket:
      if (byte >= 'A' && byte <= 'E') {
        emit(*named_key(static_cast<Named>(static_cast<int>(Named::f1) + (byte - 'A')), 0));
        start_over();
      } else if (byte < 0x20 || byte >= 0x7F) {
        start_over();
        ground(byte);
      } else {
        start_over();
      }
      return;
    case State::utf8:
      if ((byte & 0xC0) == 0x80) {
        code_point_ = (code_point_ << 6) | (byte & 0x3F);
        if (--utf8_left_ == 0) finish_utf8();
      } else {
        start_over();
        ground(byte);
      }
      return;
  }
}

void KeyDecoder::ground(std::uint8_t byte) {
  if (byte == kEsc) {
    state_ = State::escape;
  } else if (byte == erase_) {
    emit(Key::byte(kBackspace));
  } else if (byte == 0x00) {
    // Ctrl+Space, Ctrl+@ and Ctrl+2 send NUL; the PC gives Ctrl+2 the two-byte code 03h.
    emit(Key::two_byte(scan::kCtrl2));
  } else if (byte < 0x80) {
    emit(Key::byte(byte));
  } else if (!typed_.utf8()) {
    if (const std::uint8_t glyph = typed_.cp437(byte)) emit(Key::byte(glyph));
  } else if (byte >= 0xC2 && byte <= 0xF4) {
    // The terminal sends typed glyphs as UTF-8; they become code page 437 bytes.
    state_ = State::utf8;
    utf8_left_ = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : 1;
    utf8_least_ = utf8_left_ == 1 ? 0x80 : utf8_left_ == 2 ? 0x800 : 0x10000;
    code_point_ = byte & (0x3F >> utf8_left_);
  }
  // Any other byte from 80h up is no valid UTF-8 start and is dropped.
}

void KeyDecoder::finish_utf8() {
  // A longer form than its code point needs is no character: it would let one glyph arrive in
  // several spellings.
  if (const std::uint8_t byte = code_point_ < utf8_least_ ? 0 : cp437_byte(code_point_);
      byte >= 0x80 || byte == 0x7F || (byte > 0 && byte < 0x20)) {
    emit(Key::byte(byte));
  }
  start_over();
}

void KeyDecoder::finish_csi(std::uint8_t final_byte) {
  int count = 0;
  const auto values = numbers(params_, count);
  if (!values) return;
  if (final_byte == 'Z') {
    if (count == 0) emit(*named_key(Named::back_tab, 0));
    return;
  }
  if (final_byte == '~') {
    if (count == 0) return;
    const auto modifiers = modifier_bits(count == 2 ? (*values)[1] : 1);
    if (!modifiers) return;
    for (const TildeForm& form : kTildeForms) {
      if (form.number == (*values)[0]) {
        if (auto key = named_key(form.named, *modifiers | form.implied)) emit(*key);
        return;
      }
    }
    return;  // bracketed paste markers (200~, 201~) and every other number
  }
  finish_ss3(final_byte);
}

void KeyDecoder::finish_ss3(std::uint8_t final_byte) {
  int count = 0;
  const auto values = numbers(params_, count);
  if (!values) return;
  // "1;m" as xterm sends it, or "m" alone as some older terminals do after SS3.
  if (count == 2 && (*values)[0] > 1) return;
  const auto modifiers = modifier_bits(count == 2 ? (*values)[1] : count == 1 ? (*values)[0] : 1);
  if (!modifiers) return;
  for (const LetterForm& form : kLetterForms) {
    if (form.final_byte == static_cast<char>(final_byte)) {
      if (auto key = named_key(form.named, *modifiers)) emit(*key);
      return;
    }
  }
  if (state_ == State::ss3 && count == 0) {
    const std::size_t at = kKeypadFinals.find(static_cast<char>(final_byte));
    if (at != std::string_view::npos) {
      emit(Key::byte(static_cast<std::uint8_t>(kKeypadCharacters[at])));
    }
  }
}

void KeyDecoder::timeout() {
  if (state_ == State::escape) {
    emit(Key::byte(kEsc));
  } else if (state_ == State::ss3 && params_.empty()) {
    // ESC O with nothing behind it was Alt+O.
    emit(Key::two_byte(alt_scan('o')));
  }
  // An unfinished sequence is dropped whole.
  start_over();
  utf8_left_ = 0;
}

}  // namespace veskar::platform
