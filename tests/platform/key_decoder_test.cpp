// The terminal's byte sequences as PC keys.
#include "platform/key_decoder.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace veskar::platform {
namespace {

Key two_byte(std::uint8_t code) {
  return Key::two_byte(code);
}
Key chr(std::uint8_t byte) {
  return Key::byte(byte);
}

// Takes keys until next() has none. A sequence begun but not finished stays in the decoder, so a
// caller may drain between two pieces of input and go on feeding.
std::vector<Key> drain(KeyDecoder& decoder) {
  std::vector<Key> keys;
  while (auto key = decoder.next()) keys.push_back(*key);
  return keys;
}

// Each call starts a fresh decoder and never calls timeout(), so a sequence left open at the end
// of bytes gives no key here. A lone ESC would come back as an empty list; cases that need the
// pause drive the decoder themselves.
std::vector<Key> decode(std::string_view bytes, std::uint8_t erase = 0x7F) {
  KeyDecoder decoder(erase);
  for (char c : bytes) decoder.feed(static_cast<std::uint8_t>(c));
  return drain(decoder);
}

// Turns keys into text so that a failed comparison prints both lists readably. A character key 'a'
// becomes "61 ", while a two-byte key gets the prefix "00:" before its scan code, so the two kinds
// cannot be mistaken for each other even when their numbers agree.
std::string show(const std::vector<Key>& keys) {
  std::string text;
  for (Key key : keys) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, key.is_character() ? "%02X " : "00:%02X ",
                  key.is_character() ? key.character : key.scan);
    text += buffer;
  }
  return text;
}

// The bytes are a view and own nothing: a row may point at a literal or at a string that outlives
// the row, not at a temporary. A view made from a plain literal also stops at the first NUL, so a
// row with a NUL has to give its length.
struct Case {
  const char* what;
  std::string_view bytes;
  std::vector<Key> keys;
};

// One complete key per row, in every form a terminal of the list sends it.
const std::vector<Case> kSingleKeys = {
    {"Up, xterm", "\x1b[A", {two_byte(scan::kUp)}},
    {"Up, application cursor mode", "\x1bOA", {two_byte(scan::kUp)}},
    {"Down", "\x1b[B", {two_byte(scan::kDown)}},
    {"Right", "\x1bOC", {two_byte(scan::kRight)}},
    {"Left", "\x1b[D", {two_byte(scan::kLeft)}},
    {"Home, xterm", "\x1b[H", {two_byte(scan::kHome)}},
    {"Home, application mode", "\x1bOH", {two_byte(scan::kHome)}},
    {"Home, tmux and the Linux console", "\x1b[1~", {two_byte(scan::kHome)}},
    {"Home, rxvt", "\x1b[7~", {two_byte(scan::kHome)}},
    {"End, xterm", "\x1b[F", {two_byte(scan::kEnd)}},
    {"End, application mode", "\x1bOF", {two_byte(scan::kEnd)}},
    {"End, tmux", "\x1b[4~", {two_byte(scan::kEnd)}},
    {"End, rxvt", "\x1b[8~", {two_byte(scan::kEnd)}},
    {"Ins", "\x1b[2~", {two_byte(scan::kInsert)}},
    {"Del", "\x1b[3~", {two_byte(scan::kDelete)}},
    {"PgUp", "\x1b[5~", {two_byte(scan::kPageUp)}},
    {"PgDn", "\x1b[6~", {two_byte(scan::kPageDown)}},
    {"F1, SS3", "\x1bOP", {two_byte(scan::kF1)}},
    {"F1, Linux console", "\x1b[[A", {two_byte(scan::kF1)}},
    {"F1, old xterm", "\x1b[11~", {two_byte(scan::kF1)}},
    {"F4, SS3", "\x1bOS", {two_byte(scan::kF4)}},
    {"F4, Linux console", "\x1b[[D", {two_byte(scan::kF4)}},
    {"F5", "\x1b[15~", {two_byte(scan::kF5)}},
    {"F5, Linux console", "\x1b[[E", {two_byte(scan::kF5)}},
    {"F6", "\x1b[17~", {two_byte(scan::kF6)}},
    {"F10", "\x1b[21~", {two_byte(scan::kF10)}},
    {"F11", "\x1b[23~", {two_byte(scan::kF11)}},
    {"F12", "\x1b[24~", {two_byte(scan::kF12)}},
    {"Shift+Tab", "\x1b[Z", {two_byte(scan::kShiftTab)}},
    {"Ctrl+Left", "\x1b[1;5D", {two_byte(scan::kCtrlLeft)}},
    {"Ctrl+Right", "\x1b[1;5C", {two_byte(scan::kCtrlRight)}},
    {"Ctrl+Up", "\x1b[1;5A", {two_byte(scan::kCtrlUp)}},
    {"Ctrl+Home", "\x1b[1;5H", {two_byte(scan::kCtrlHome)}},
    {"Ctrl+End", "\x1b[1;5F", {two_byte(scan::kCtrlEnd)}},
    {"Ctrl+PgUp", "\x1b[5;5~", {two_byte(scan::kCtrlPageUp)}},
    {"Ctrl+PgDn", "\x1b[6;5~", {two_byte(scan::kCtrlPageDown)}},
    {"Ctrl+Shift+Left keeps Ctrl", "\x1b[1;6D", {two_byte(scan::kCtrlLeft)}},
    {"Shift+Up is Up", "\x1b[1;2A", {two_byte(scan::kUp)}},
    {"Alt+Left", "\x1b[1;3D", {two_byte(scan::kAltLeft)}},
    {"Shift+F1", "\x1b[1;2P", {two_byte(scan::kShiftF1)}},
    {"Ctrl+F1", "\x1b[1;5P", {two_byte(scan::kCtrlF1)}},
    {"Alt+F1", "\x1b[1;3P", {two_byte(scan::kAltF1)}},
    {"Ctrl+Alt+F1 is Alt+F1", "\x1b[1;7P", {two_byte(scan::kAltF1)}},
    {"Shift+F5", "\x1b[15;2~", {two_byte(scan::kShiftF5)}},
    {"Ctrl+F10", "\x1b[21;5~", {two_byte(scan::kCtrlF10)}},
    {"Alt+F10", "\x1b[21;3~", {two_byte(scan::kAltF10)}},
    {"Shift+F11", "\x1b[23;2~", {two_byte(scan::kShiftF11)}},
    {"Ctrl+F12", "\x1b[24;5~", {two_byte(scan::kCtrlF12)}},
    {"Alt+F12", "\x1b[24;3~", {two_byte(scan::kAltF12)}},
    {"Shift+F3, Linux console", "\x1b[25~", {two_byte(scan::kShiftF3)}},
    {"Shift+F10, Linux console", "\x1b[34~", {two_byte(scan::kShiftF10)}},
    {"Alt+a",
     "\x1b"
     "a",
     {two_byte(scan::kAltA)}},
    {"Alt+Q", "\x1bQ", {two_byte(scan::kAltQ)}},
    {"Alt+p", "\x1bp", {two_byte(scan::kAltP)}},
    {"Alt+l", "\x1bl", {two_byte(scan::kAltL)}},
    {"Alt+z", "\x1bz", {two_byte(scan::kAltZ)}},
    {"Alt+m", "\x1bm", {two_byte(scan::kAltM)}},
    {"Alt+1",
     "\x1b"
     "1",
     {two_byte(scan::kAlt1)}},
    {"Alt+0",
     "\x1b"
     "0",
     {two_byte(scan::kAlt0)}},
    {"Alt+-", "\x1b-", {two_byte(scan::kAltMinus)}},
    {"Alt+=", "\x1b=", {two_byte(scan::kAltEquals)}},
    {"keypad 0 in application mode", "\x1bOp", {chr('0')}},
    {"keypad Enter in application mode", "\x1bOM", {chr(key_byte::kEnter)}},
};

// The second number in a CSI sequence is one more than the sum of Shift 1, Alt 2 and Ctrl 4. So 6
// is Ctrl+Shift, where the table expects Ctrl to win, and 7 is Ctrl+Alt, where Alt wins.
TEST(KeyDecoder, EachSequenceIsOneKey) {
  for (const Case& c : kSingleKeys) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(show(decode(c.bytes)), show(c.keys));
  }
}

// Bytes trickle in one by one (ssh splits reads anywhere): no key comes out before the last byte
// of its sequence, and nothing is left over after it.
TEST(KeyDecoder, NoKeyBeforeTheLastByteOfASequence) {
  // The rows must not include a key that needs a pause to be told apart. ESC O is Alt+O only after
  // timeout(); without it the decoder has to keep waiting, since the same two bytes begin the SS3
  // rows.
  for (const Case& c : kSingleKeys) {
    SCOPED_TRACE(c.what);
    KeyDecoder decoder;
    // Stops one byte short of the end: for the six bytes of Ctrl+Left it checks after each of the
    // first five. Writing i + 1 on the left avoids the wrap that size() - 1 would give for an
    // empty row.
    for (std::size_t i = 0; i + 1 < c.bytes.size(); ++i) {
      decoder.feed(static_cast<std::uint8_t>(c.bytes[i]));
      EXPECT_FALSE(decoder.has_key()) << "after byte " << i;
      EXPECT_TRUE(decoder.mid_sequence()) << "after byte " << i;
    }
    // The last byte alone must finish the key, with no call to timeout().
    decoder.feed(static_cast<std::uint8_t>(c.bytes.back()));
    EXPECT_FALSE(decoder.mid_sequence());
    EXPECT_EQ(show(drain(decoder)), show(c.keys));
  }
}

// All the sequences one behind the other, as a burst of keys typed ahead, cut into pieces of
// every length with the keys taken between the pieces.
TEST(KeyDecoder, BurstInPiecesGivesEveryKeyInOrder) {
  std::string burst;
  std::vector<Key> expected;
  for (const Case& c : kSingleKeys) {
    burst += c.bytes;
    expected.insert(expected.end(), c.keys.begin(), c.keys.end());
  }
  // Seven is the length of the longest row, such as Ctrl+F10 with ESC [ 2 1 ; 5 ~. Pieces of one
  // byte cut at every position, and the longer ones let a piece hold the end of one sequence and
  // the start of the next.
  for (std::size_t piece = 1; piece <= 7; ++piece) {
    SCOPED_TRACE(piece);
    // One decoder serves all the pieces of a round, because a sequence cut by a piece boundary has
    // to survive the drain in between.
    KeyDecoder decoder;
    std::vector<Key> keys;
    for (std::size_t at = 0; at < burst.size(); at += piece) {
      // substr shortens the last piece when the burst is not a multiple of the piece length.
      for (char c : burst.substr(at, piece)) decoder.feed(static_cast<std::uint8_t>(c));
      for (Key key : drain(decoder)) keys.push_back(key);
    }
    EXPECT_EQ(show(keys), show(expected));
  }
}

TEST(KeyDecoder, PlainBytes) {
  // Some literals are split before "a" because a hex escape swallows every hex digit after it. In
  // the overlong row, E0 82 A0 carries the value A0h, the no-break space that is FFh in code page
  // 437, and F0 82 96 A0 carries 25A0h, the square that is FEh; both are refused for their length,
  // not for their value.
  const std::vector<Case> cases = {
      {"letters", "ab", {chr('a'), chr('b')}},
      {"erase byte is Backspace", "\x7f", {chr(key_byte::kBackspace)}},
      {"Ctrl+H is Backspace too", "\x08", {chr(key_byte::kBackspace)}},
      {"Enter, Tab, Ctrl+C, Ctrl+J",
       "\r\t\x03\n",
       {chr(key_byte::kEnter), chr(key_byte::kTab), chr(key_byte::kCtrlC), chr(key_byte::kCtrlJ)}},
      {"NUL is Ctrl+2", std::string_view("\0", 1), {two_byte(scan::kCtrl2)}},
      {"UTF-8 e acute is 82h", "\xc3\xa9", {chr(0x82)}},
      {"UTF-8 u diaeresis is 81h", "\xc3\xbc", {chr(0x81)}},
      {"UTF-8 box drawing is C9h", "\xe2\x95\x94", {chr(0xC9)}},
      {"UTF-8 smiley glyph is 01h", "\xe2\x98\xba", {chr(0x01)}},
      {"UTF-8 glyph outside code page 437 dropped",
       "\xe2\x82\xac"
       "a",
       {chr('a')}},
      {"a stray continuation byte dropped",
       "\x80"
       "a",
       {chr('a')}},
      {"overlong forms of FFh and FEh dropped",
       "\xe0\x82\xa0\xf0\x82\x96\xa0"
       "a",
       {chr('a')}},
      {"a cut UTF-8 sequence dropped",
       "\xc3"
       "a",
       {chr('a')}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(show(decode(c.bytes)), show(c.keys));
  }
}

// With the default erase byte 7Fh both of these bytes decode to Backspace, as the plain rows show.
// Here 08h takes that part, which leaves 7Fh as a character of its own.
TEST(KeyDecoder, EraseByteFollowsTheTerminal) {
  // A terminal whose Backspace sends 08h sends 7Fh for Ctrl+Backspace: the PC's 7Fh character.
  EXPECT_EQ(show(decode("\x08\x7f", 0x08)), show({chr(key_byte::kBackspace), chr(0x7F)}));
}

// Sequences that stand for no PC key are eaten through their final byte, and what follows them
// is typed as usual.
TEST(KeyDecoder, UnknownSequencesAreDroppedWhole) {
  // The trailing x shows where the dropping ends: it must be the one key that comes out. These
  // strings have names because the rows below only view them.
  const std::string long_sequence = "\x1b[" + std::string(40, '1') + "~x";
  // Past the cap the rest of the sequence is skipped, up to its final byte or a byte that cannot
  // belong to it.
  const std::string past_the_cap = "\x1b[" + std::string(40, '1');
  // The control byte ends the skip and is a key itself, so the digit and Enter after it count as
  // typed. The literal is split so that the 1 is not read as part of the escape.
  const std::string control_past_the_cap = past_the_cap + "\x15" + "1\r";
  // ESC ends the skip without becoming an Esc key: it opens the new sequence, and Up is the whole
  // result.
  const std::string escape_past_the_cap = past_the_cap + "\x1b[A";
  // A blank is an intermediate byte that a CSI sequence may contain, so the skip runs on over the
  // 5 to the final ~.
  const std::string blank_past_the_cap = past_the_cap + " 5~x";
  const std::vector<Case> cases = {
      {"bracketed paste markers", "\x1b[200~hi\x1b[201~", {chr('h'), chr('i')}},
      {"unknown number", "\x1b[99~x", {chr('x')}},
      {"private parameters", "\x1b[?1;2cx", {chr('x')}},
      {"focus report", "\x1b[Ix", {chr('x')}},
      {"intermediate byte", "\x1b[2 qx", {chr('x')}},
      {"three parameters", "\x1b[1;5;2Ax", {chr('x')}},
      {"modified Shift+Tab", "\x1b[1;5Zx", {chr('x')}},
      {"modifier out of range", "\x1b[1;99Ax", {chr('x')}},
      {"Linux bracket with another letter", "\x1b[[Zx", {chr('x')}},
      {"SS3 with an unknown final", "\x1bO~x", {chr('x')}},
      {"longer than the cap", long_sequence, {chr('x')}},
      {"past the cap a control byte starts afresh",
       control_past_the_cap,
       {chr(0x15), chr('1'), chr(key_byte::kEnter)}},
      {"past the cap ESC begins a sequence", escape_past_the_cap, {two_byte(scan::kUp)}},
      {"past the cap a blank does not end the skip", blank_past_the_cap, {chr('x')}},
      {"Alt with a key without an Alt code", "\x1b\rx", {chr('x')}},
      {"ESC inside starts over", "\x1b[1;\x1b[A", {two_byte(scan::kUp)}},
      {"a control byte inside stands on its own", "\x1b[1\x03", {chr(key_byte::kCtrlC)}},
      {"Esc twice, then a sequence", "\x1b\x1b[B", {chr(key_byte::kEsc), two_byte(scan::kDown)}},
  };
  // Comparing the whole list catches both faults at once: a piece of the sequence leaking out as
  // keys, and a following byte eaten with it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(show(decode(c.bytes)), show(c.keys));
  }
}

// The pause after a byte ends what was begun: a lone Esc is Esc, ESC O is Alt+O, and a sequence
// cut off by the pause is dropped, so the bytes after it count on their own.
TEST(KeyDecoder, PauseEndsASequence) {
  // The timeout() call falls between before and after, and keys lists what both halves give
  // together.
  struct Pause {
    const char* what;
    std::string_view before;
    std::string_view after;
    std::vector<Key> keys;
  };
  const std::vector<Pause> cases = {
      {"lone Esc", "\x1b", "", {chr(key_byte::kEsc)}},
      {"Esc, pause, letter", "\x1b", "a", {chr(key_byte::kEsc), chr('a')}},
      {"Esc, pause, rest of an arrow", "\x1b", "[A", {chr(key_byte::kEsc), chr('['), chr('A')}},
      {"ESC O is Alt+O", "\x1bO", "", {two_byte(scan::kAltO)}},
      {"cut CSI dropped", "\x1b[1;5", "A", {chr('A')}},
      {"cut Linux F-key dropped", "\x1b[[", "A", {chr('A')}},
      {"nothing begun", "ab", "", {chr('a'), chr('b')}},
  };
  for (const Pause& c : cases) {
    SCOPED_TRACE(c.what);
    KeyDecoder decoder;
    for (char b : c.before) decoder.feed(static_cast<std::uint8_t>(b));
    // Keys finished earlier stay queued across the pause, as the row with nothing begun shows: a
    // and b still come out, and no extra key joins them.
    decoder.timeout();
    // Checked before the second half is fed: if ESC [ 1 ; 5 were still open, the A after it would
    // complete Ctrl+Up instead of standing as a letter.
    EXPECT_FALSE(decoder.mid_sequence());
    for (char b : c.after) decoder.feed(static_cast<std::uint8_t>(b));
    EXPECT_EQ(show(drain(decoder)), show(c.keys));
  }
}

// The input leaves both kinds of state behind, two finished keys and an open ESC [ 1.
TEST(KeyDecoder, ResetForgetsKeysAndTheSequenceBegun) {
  KeyDecoder decoder;
  for (char c : std::string_view("ab\x1b[1")) decoder.feed(static_cast<std::uint8_t>(c));
  decoder.reset();
  EXPECT_FALSE(decoder.has_key());
  EXPECT_FALSE(decoder.mid_sequence());
  // Had the open sequence outlived reset(), this A would be taken as its final byte and not come
  // out as a letter.
  decoder.feed('A');
  EXPECT_EQ(show(drain(decoder)), show({chr('A')}));
}

}  // namespace
}  // namespace veskar::platform
