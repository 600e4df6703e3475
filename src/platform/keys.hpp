// The key source: PC keys as the keyboard BIOS reports them, a character byte or a scan code.
#pragma once

#include <cstdint>
#include <optional>

namespace veskar::platform {

// The character bytes of the keys that are more than a printed character.
namespace key_byte {
inline constexpr std::uint8_t kCtrlC = 0x03;
inline constexpr std::uint8_t kBackspace = 0x08;  // Ctrl+H gives it too
inline constexpr std::uint8_t kTab = 0x09;
inline constexpr std::uint8_t kCtrlJ = 0x0A;  // Ctrl+Enter gives it too
inline constexpr std::uint8_t kEnter = 0x0D;
inline constexpr std::uint8_t kEsc = 0x1B;
// The reverse of a terminal, whose Backspace sends 7Fh and Ctrl+Backspace 08h.
inline constexpr std::uint8_t kCtrlBackspace = 0x7F;
// An enhanced keyboard marks its grey keys with one of these in place of 00h. No host here sends
// them (each gives its grey keys 00h); they stay so that a pair is read as the PC reads it,
// whatever key source gives it.
inline constexpr std::uint8_t kGreyKey = 0xE0;
inline constexpr std::uint8_t kGreyKeyOther = 0xF0;
}  // namespace key_byte

// The scan codes of the two-byte keys, as the PC BIOS reports them with an enhanced keyboard.
// The codes of a kind are consecutive where the keyboard's rows are (Alt+Q to Alt+P, F1 to F10
// in each shift state), so a range of them is written from its first to its last.
namespace scan {
inline constexpr std::uint8_t kAltEsc = 0x01;
inline constexpr std::uint8_t kCtrl2 = 0x03;  // Ctrl+Space and Ctrl+@ send the same NUL
inline constexpr std::uint8_t kShiftTab = 0x0F;

// Alt with a letter, row by row of the keyboard; Alt with the punctuation between them.
inline constexpr std::uint8_t kAltQ = 0x10;
inline constexpr std::uint8_t kAltW = 0x11;
inline constexpr std::uint8_t kAltE = 0x12;
inline constexpr std::uint8_t kAltR = 0x13;
inline constexpr std::uint8_t kAltT = 0x14;
inline constexpr std::uint8_t kAltY = 0x15;
inline constexpr std::uint8_t kAltU = 0x16;
inline constexpr std::uint8_t kAltI = 0x17;
inline constexpr std::uint8_t kAltO = 0x18;
inline constexpr std::uint8_t kAltP = 0x19;
inline constexpr std::uint8_t kAltLeftBracket = 0x1A;
inline constexpr std::uint8_t kAltA = 0x1E;
inline constexpr std::uint8_t kAltS = 0x1F;
inline constexpr std::uint8_t kAltD = 0x20;
inline constexpr std::uint8_t kAltF = 0x21;
inline constexpr std::uint8_t kAltG = 0x22;
inline constexpr std::uint8_t kAltH = 0x23;
inline constexpr std::uint8_t kAltJ = 0x24;
inline constexpr std::uint8_t kAltK = 0x25;
inline constexpr std::uint8_t kAltL = 0x26;
inline constexpr std::uint8_t kAltApostrophe = 0x28;
inline constexpr std::uint8_t kAltZ = 0x2C;
inline constexpr std::uint8_t kAltX = 0x2D;
inline constexpr std::uint8_t kAltC = 0x2E;
inline constexpr std::uint8_t kAltV = 0x2F;
inline constexpr std::uint8_t kAltB = 0x30;
inline constexpr std::uint8_t kAltN = 0x31;
inline constexpr std::uint8_t kAltM = 0x32;
inline constexpr std::uint8_t kAltComma = 0x33;
inline constexpr std::uint8_t kSpace = 0x39;  // the space bar's code, with no character
// Alt with the digits and the two keys right of them: 1 to 9, 0, "-", "=".
inline constexpr std::uint8_t kAlt1 = 0x78;
inline constexpr std::uint8_t kAlt2 = 0x79;
inline constexpr std::uint8_t kAlt3 = 0x7A;
inline constexpr std::uint8_t kAlt4 = 0x7B;
inline constexpr std::uint8_t kAlt5 = 0x7C;
inline constexpr std::uint8_t kAlt6 = 0x7D;
inline constexpr std::uint8_t kAlt7 = 0x7E;
inline constexpr std::uint8_t kAlt8 = 0x7F;
inline constexpr std::uint8_t kAlt9 = 0x80;
inline constexpr std::uint8_t kAlt0 = 0x81;
inline constexpr std::uint8_t kAltMinus = 0x82;
inline constexpr std::uint8_t kAltEquals = 0x83;

// The function keys: F1 to F10 in each shift state one after the other, F11 and F12 apart.
inline constexpr std::uint8_t kF1 = 0x3B;
inline constexpr std::uint8_t kF2 = 0x3C;
inline constexpr std::uint8_t kF3 = 0x3D;
inline constexpr std::uint8_t kF4 = 0x3E;
inline constexpr std::uint8_t kF5 = 0x3F;
inline constexpr std::uint8_t kF6 = 0x40;
inline constexpr std::uint8_t kF7 = 0x41;
inline constexpr std::uint8_t kF8 = 0x42;
inline constexpr std::uint8_t kF9 = 0x43;
inline constexpr std::uint8_t kF10 = 0x44;
inline constexpr std::uint8_t kShiftF1 = 0x54;
inline constexpr std::uint8_t kShiftF2 = 0x55;
inline constexpr std::uint8_t kShiftF3 = 0x56;
inline constexpr std::uint8_t kShiftF4 = 0x57;
inline constexpr std::uint8_t kShiftF5 = 0x58;
inline constexpr std::uint8_t kShiftF6 = 0x59;
inline constexpr std::uint8_t kShiftF7 = 0x5A;
inline constexpr std::uint8_t kShiftF8 = 0x5B;
inline constexpr std::uint8_t kShiftF9 = 0x5C;
inline constexpr std::uint8_t kShiftF10 = 0x5D;
inline constexpr std::uint8_t kCtrlF1 = 0x5E;
inline constexpr std::uint8_t kCtrlF2 = 0x5F;
inline constexpr std::uint8_t kCtrlF3 = 0x60;
inline constexpr std::uint8_t kCtrlF4 = 0x61;
inline constexpr std::uint8_t kCtrlF5 = 0x62;
inline constexpr std::uint8_t kCtrlF6 = 0x63;
inline constexpr std::uint8_t kCtrlF7 = 0x64;
inline constexpr std::uint8_t kCtrlF8 = 0x65;
inline constexpr std::uint8_t kCtrlF9 = 0x66;
inline constexpr std::uint8_t kCtrlF10 = 0x67;
inline constexpr std::uint8_t kAltF1 = 0x68;
inline constexpr std::uint8_t kAltF2 = 0x69;
inline constexpr std::uint8_t kAltF3 = 0x6A;
inline constexpr std::uint8_t kAltF4 = 0x6B;
inline constexpr std::uint8_t kAltF5 = 0x6C;
inline constexpr std::uint8_t kAltF6 = 0x6D;
inline constexpr std::uint8_t kAltF7 = 0x6E;
inline constexpr std::uint8_t kAltF8 = 0x6F;
inline constexpr std::uint8_t kAltF9 = 0x70;
inline constexpr std::uint8_t kAltF10 = 0x71;
inline constexpr std::uint8_t kF11 = 0x85;
inline constexpr std::uint8_t kF12 = 0x86;
inline constexpr std::uint8_t kShiftF11 = 0x87;
inline constexpr std::uint8_t kShiftF12 = 0x88;
inline constexpr std::uint8_t kCtrlF11 = 0x89;
inline constexpr std::uint8_t kCtrlF12 = 0x8A;
inline constexpr std::uint8_t kAltF11 = 0x8B;
inline constexpr std::uint8_t kAltF12 = 0x8C;

// The cursor pad and the keypad.
inline constexpr std::uint8_t kHome = 0x47;
inline constexpr std::uint8_t kUp = 0x48;
inline constexpr std::uint8_t kPageUp = 0x49;
inline constexpr std::uint8_t kLeft = 0x4B;
inline constexpr std::uint8_t kKeypad5 = 0x4C;
inline constexpr std::uint8_t kRight = 0x4D;
inline constexpr std::uint8_t kAltKeypadPlus = 0x4E;
inline constexpr std::uint8_t kEnd = 0x4F;
inline constexpr std::uint8_t kDown = 0x50;
inline constexpr std::uint8_t kPageDown = 0x51;
inline constexpr std::uint8_t kInsert = 0x52;
inline constexpr std::uint8_t kDelete = 0x53;
inline constexpr std::uint8_t kCtrlPrintScreen = 0x72;
inline constexpr std::uint8_t kCtrlLeft = 0x73;
inline constexpr std::uint8_t kCtrlRight = 0x74;
inline constexpr std::uint8_t kCtrlEnd = 0x75;
inline constexpr std::uint8_t kCtrlPageDown = 0x76;
inline constexpr std::uint8_t kCtrlHome = 0x77;
inline constexpr std::uint8_t kCtrlPageUp = 0x84;
inline constexpr std::uint8_t kCtrlUp = 0x8D;
inline constexpr std::uint8_t kCtrlDown = 0x91;
inline constexpr std::uint8_t kCtrlInsert = 0x92;
inline constexpr std::uint8_t kCtrlDelete = 0x93;
inline constexpr std::uint8_t kAltHome = 0x97;
inline constexpr std::uint8_t kAltUp = 0x98;
inline constexpr std::uint8_t kAltPageUp = 0x99;
inline constexpr std::uint8_t kAltLeft = 0x9B;
inline constexpr std::uint8_t kAltRight = 0x9D;
inline constexpr std::uint8_t kAltEnd = 0x9F;
inline constexpr std::uint8_t kAltDown = 0xA0;
inline constexpr std::uint8_t kAltPageDown = 0xA1;
inline constexpr std::uint8_t kAltInsert = 0xA2;
inline constexpr std::uint8_t kAltDelete = 0xA3;
}  // namespace scan

struct Key {
  std::uint8_t character = 0;  // 00h for a two-byte key
  std::uint8_t scan = 0;       // meaningful for two-byte keys only
  // A byte of redirected standard input rather than a key press: a 00h byte is then a byte like
  // any other, not the break pair.
  bool from_stream = false;

  static constexpr Key byte(std::uint8_t c) { return {c, 0}; }
  static constexpr Key two_byte(std::uint8_t scan_code) { return {0, scan_code}; }
  static constexpr Key stream_byte(std::uint8_t c) { return {c, 0, true}; }
  // Ctrl+Break arrives as the pair 00h, 00h; it is not a two-byte key.
  static constexpr Key break_key() { return {0, 0}; }

  constexpr bool is_break() const { return character == 0 && scan == 0 && !from_stream; }
  // Known by its scan code alone: 00h, or a grey key's mark, as the character byte.
  constexpr bool is_two_byte() const {
    return scan != 0 && (character == 0x00 || character == key_byte::kGreyKey ||
                         character == key_byte::kGreyKeyOther);
  }
  // A key is one of the two: a grey key's mark is no character, though E0h typed alone is one.
  constexpr bool is_character() const { return character != 0 && !is_two_byte(); }
  friend constexpr bool operator==(Key, Key) = default;
};

class KeySource {
 public:
  virtual ~KeySource() = default;

  // The next key of the type-ahead. With wait set it blocks until one comes; without, it
  // returns std::nullopt at once when none is waiting. std::nullopt with wait set means the
  // input has ended (redirected standard input exhausted); ended() then says so.
  virtual std::optional<Key> take(bool wait) = 0;
  virtual bool ended() const = 0;
  // Throws away every key typed so far.
  virtual void discard() = 0;
};

}  // namespace veskar::platform
