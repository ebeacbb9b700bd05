// The ten glyphs of the grids, drawn here as character pictures and built
// into the program as named bitmap resources ("QELGPLUS" ...). A dot is the
// transparent colour (clOlive), "#" black, "w" white.
#include <cstdint>
#include <string>

#include "platform/ui/resources.h"

namespace qel {
namespace {

// Both sides of a glyph in pixels. ToBmp reads this many characters from each row string, so a
// shorter row would be read past its end.
constexpr int kSize = 11;

struct GlyphPicture {
  const char* name;
  const char* rows[kSize];
};

// An entry added here is registered with the rest by the loop in GlyphRegistration. It needs all
// eleven rows: a row left out is a null pointer, which ToBmp would follow.
const GlyphPicture kGlyphs[] = {
    {"QELGPLUS", {"...........", ".#########.", ".#wwwwwww#.", ".#www#www#.", ".#www#www#.", ".#w#####w#.",
                  ".#www#www#.", ".#www#www#.", ".#wwwwwww#.", ".#########.", "..........."}},
    {"QELGMINUS", {"...........", ".#########.", ".#wwwwwww#.", ".#wwwwwww#.", ".#wwwwwww#.", ".#w#####w#.",
                   ".#wwwwwww#.", ".#wwwwwww#.", ".#wwwwwww#.", ".#########.", "..........."}},
    {"QELGARROW", {"...........", "...#.......", "...##......", "...###.....", "...####....", "...#####...",
                   "...####....", "...###.....", "...##......", "...#.......", "..........."}},
    {"QELGEDIT", {"...........", "...##.##...", ".....#.....", ".....#.....", ".....#.....", ".....#.....",
                  ".....#.....", ".....#.....", ".....#.....", "...##.##...", "..........."}},
    {"QELGINSERT", {"...........", ".....#.....", "..#..#..#..", "...#.#.#...", "....###....", "..#######..",
                    "....###....", "...#.#.#...", "..#..#..#..", ".....#.....", "..........."}},
    {"QELGMULTIDOT", {"...........", "...........", "...........", "....###....", "...#####...", "...#####...",
                      "...#####...", "....###....", "...........", "...........", "..........."}},
    {"QELGMULTIARROW", {"...........", ".#.........", ".##........", ".###...###.", ".####.#####", ".#####.####",
                        ".####.#####", ".###...###.", ".##........", ".#.........", "..........."}},
    {"QELGUNSORTED", {"...........", ".....#.....", "....###....", "...#####...", "...........", "...........",
                      "...........", "...#####...", "....###....", ".....#.....", "..........."}},
    {"QELGSORTEDAZ", {"...........", "...........", "...........", ".....#.....", "....###....", "...#####...",
                      "..#######..", ".#########.", "...........", "...........", "..........."}},
    {"QELGSORTEDZA", {"...........", "...........", "...........", ".#########.", "..#######..", "...#####...",
                      "....###....", ".....#.....", "...........", "...........", "..........."}},
};

// Writes the low byte first, as BMP fields require, whatever the machine's byte order: 450 in four
// bytes becomes C2 01 00 00.
void PutLE(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A 24-bit BMP of the picture, rows bottom-up, each padded to four bytes.
std::string ToBmp(const GlyphPicture& glyph) {
  // Rounds a row up to a multiple of four: 11 pixels take 33 bytes, (33 + 3) & ~3 gives 36, and
  // eleven rows make 396.
  const int rowBytes = (kSize * 3 + 3) & ~3;
  const std::uint32_t pixelBytes = static_cast<std::uint32_t>(rowBytes * kSize);
  std::string out = "BM";
  // The file size: 14 bytes of file header, 40 of info header and 396 of pixels, 450 together.
  PutLE(out, 54 + pixelBytes, 4);
  PutLE(out, 0, 4);
  PutLE(out, 54, 4);
  PutLE(out, 40, 4);
  PutLE(out, kSize, 4);
  // A positive height means that the bottom row comes first, which is why the loop below counts y
  // down.
  PutLE(out, kSize, 4);
  PutLE(out, 1, 2);
  PutLE(out, 24, 2);
  PutLE(out, 0, 4);
  PutLE(out, pixelBytes, 4);
  PutLE(out, 2835, 4);
  PutLE(out, 2835, 4);
  PutLE(out, 0, 4);
  PutLE(out, 0, 4);
  for (int y = kSize - 1; y >= 0; --y) {
    const char* row = glyph.rows[y];
    for (int x = 0; x < kSize; ++x) {
      // Blue, green, red.
      switch (row[x]) {
        // The length is given because this string contains zero bytes, at which a plain append
        // would stop.
        case '#': out.append("\x00\x00\x00", 3); break;
        case 'w': out.append("\xFF\xFF\xFF", 3); break;
        default: out.append("\x00\x80\x80", 3); break;  // clOlive
      }
    }
    out.append(static_cast<std::size_t>(rowBytes - kSize * 3), '\0');
  }
  return out;
}

struct GlyphRegistration {
  GlyphRegistration() {
    for (const GlyphPicture& glyph : kGlyphs) RegisterResource(glyph.name, ToBmp(glyph));
  }
};

// Its constructor runs during static initialisation, so RegisterResource must not depend on
// statics of other source files being ready.
const GlyphRegistration registration;

}  // namespace
}  // namespace qel
