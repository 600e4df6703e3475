#include "platform/cp437.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace veskar::platform {
namespace {

// Row n holds the bytes n0h to nFh. 00h-1Fh and 7Fh are the glyphs of the PC's character
// generator, not control codes; 20h-7Eh are ASCII; 80h-FFh follow IBM's code page 437 (E1h is
// the sharp s, which the PC also used as beta).
constexpr std::array<char16_t, 256> kCodePoints = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 0x
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 1x
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 2x
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 3x
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 4x
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  // 5x
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 6x
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  // 7x
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 8x
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 9x
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // Ax
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // Bx
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // Cx
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // Dx
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // Ex
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // Fx
};

using Utf8 = GlyphTable::Glyph;

// Every code point of the table lies below 10000h, so one to three bytes suffice.
constexpr Utf8 encode(char32_t point) {
  if (point < 0x80) return {{static_cast<char>(point), 0, 0}, 1};
  if (point < 0x800) {
    return {{static_cast<char>(0xC0 | (point >> 6)), static_cast<char>(0x80 | (point & 0x3F)), 0},
            2};
  }
  return {{static_cast<char>(0xE0 | (point >> 12)), static_cast<char>(0x80 | ((point >> 6) & 0x3F)),
           static_cast<char>(0x80 | (point & 0x3F))},
          3};
}

constexpr std::array<Utf8, 256> make_utf8() {
  std::array<Utf8, 256> table{};
  for (std::size_t byte = 0; byte < table.size(); ++byte) table[byte] = encode(kCodePoints[byte]);
  return table;
}

constexpr std::array<Utf8, 256> kUtf8 = make_utf8();

// The stand-ins of 00h-1Fh, then of 80h-FFh, sixteen to a row. '_' marks a glyph that no ASCII
// character reads as, drawn '?': written so because runs of '?' would read as trigraphs.
constexpr std::string_view kStandIns =
    " ______*_o_____*"   // 0x: faces, suits, the bullet, circles, signs, notes, the sun
    "><|!__-|^v><+-^v"   // 1x: triangles, arrows, double bang, pilcrow, section, bar, angle
    "CueaaaaceeeiiiAA"   // 8x
    "E__ooouuyOUc_Y_f"   // 9x: ae, AE, pound, peseta
    "aiounNao_--__!<>"   // Ax: inverted question mark, the negations, the half, the quarter
    "###|++++++|+++++"   // Bx: shades, box drawing
    "++++-++++++++=++"   // Cx
    "+++++++++++#####"   // Dx: box drawing, blocks
    "a_____u_______e_"   // Ex: Greek letters, infinity, intersection
    "=_><__/~_.._n2* ";  // Fx: math signs, degree, dots, root, powers, the square, no-break space
static_assert(kStandIns.size() == 32 + 128);

}  // namespace

char32_t cp437_code_point(std::uint8_t byte) noexcept {
  return kCodePoints[byte];
}

std::string_view cp437_utf8(std::uint8_t byte) noexcept {
  const Utf8& glyph = kUtf8[byte];
  return {glyph.bytes, glyph.size};
}

std::uint8_t cp437_byte(char32_t code_point) noexcept {
  using Entry = std::pair<char32_t, std::uint8_t>;
  static const std::array<Entry, 255> kByCodePoint = [] {
    std::array<Entry, 255> table{};
    for (int byte = 1; byte <= 255; ++byte) {
      table[static_cast<std::size_t>(byte - 1)] = {kCodePoints[static_cast<std::size_t>(byte)],
                                                   static_cast<std::uint8_t>(byte)};
    }
    std::sort(table.begin(), table.end());
    return table;
  }();
  const auto it = std::lower_bound(kByCodePoint.begin(), kByCodePoint.end(), Entry{code_point, 0});
  return it != kByCodePoint.end() && it->first == code_point ? it->second : 0;
}

char cp437_stand_in(std::uint8_t byte) noexcept {
  if (byte >= 0x20 && byte < 0x7F) return static_cast<char>(byte);
  if (byte == 0x7F) return '?';  // the house
  const char stand_in = kStandIns[byte < 0x20 ? byte : byte - 0x80 + 0x20];
  return stand_in == '_' ? '?' : stand_in;
}

GlyphTable::GlyphTable() noexcept : glyphs_(kUtf8) {}

GlyphTable GlyphTable::single_byte(const std::array<std::uint8_t, 256>& bytes) noexcept {
  GlyphTable table;
  for (std::size_t byte = 0; byte < bytes.size(); ++byte) {
    table.glyphs_[byte] = {{static_cast<char>(bytes[byte]), 0, 0}, 1};
  }
  return table;
}

void GlyphTable::append(std::string& out, std::string_view bytes) const {
  for (const char c : bytes) {
    const Glyph& glyph = glyphs_[static_cast<std::uint8_t>(c)];
    out.append(glyph.bytes, glyph.size);
  }
}

}  // namespace veskar::platform
