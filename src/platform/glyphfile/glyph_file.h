// The browser's text backend: glyphs rendered ahead of time by the Linux
// backend and stored in a glyph file, with the code page 932 table for the
// characters they cover. No FreeType and no iconv at run time.
//
// The file (all numbers little-endian) holds one or more faces, each with
// its own cell boxes and glyphs, and one code page table for them all:
//   "GRMGLYF3"
//   u32 n, then n x { u16 code, u32 code point }                  code page
//      (a code below 0x100 is one byte, else a lead byte and a trail byte)
//   u32 number of faces, then for each face:
//     u32 script (0 Japanese, 1 Latin)
//     u32 n, then n x { u16 ppem, u16 ascent, u16 descent }      cell boxes
//     u32 n, then n x { u32 code point, u16 ppem, i16 left, i16 top,
//                       u16 width, u16 rows, u16 advance,
//                       u16 n, n bytes of ink }                   regular glyphs
// The ink is kept row after row as the columns where it starts and stops
// (start, stop, start, stop...; a stop is the first column without ink):
// a byte with their count and the columns, or 0xFF and, for a row with as
// many of them as the row above, how far each moved from the one above
// (signed bytes). An outline moves little from row to row, so this
// compresses to about half of what a bitmap does; the page downloads it.
// Bold is made from the regular glyph, as every backend does.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/text.h"

namespace platform {

// The name the hosts give the glyph file.
constexpr const char kGlyphFileName[] = "gorimon.glyphs";

class GlyphFileBackend : public TextBackend {
 public:
  // The face of `script` in a glyph file. A file that is cut short, says
  // sizes or counts it cannot hold, or does not agree with itself (a glyph
  // with no code or no cell box), or holds no such face, gives nullptr and
  // "`name` is damaged: what; rebuild or reinstall" in `error`: every
  // size and offset that is kept has been checked.
  static std::unique_ptr<GlyphFileBackend> Read(std::string bytes, std::string* error, Script script = Script::Japanese,
                                                const std::string& name = kGlyphFileName);

  Glyph render(char32_t cp, int ppem, bool bold) override;
  int ascent(int ppem) const override;
  int descent(int ppem) const override;
  std::u32string decode(const std::string& sjis) override;
  std::string encode(const std::string& utf8) override;

  // Glyphs asked for that the file does not hold (drawn as '?' or nothing).
  int missing() const { return missing_; }

 private:
  struct Cell {
    int ascent, descent;
  };
  struct Entry {
    int left, top, width, rows, advance;
    size_t offset, size;  // of the ink in bytes_
  };
  static uint64_t key(char32_t cp, int ppem) { return uint64_t(cp) << 16 | uint64_t(ppem & 0xFFFF); }
  Cell cell(int ppem) const;

  std::string bytes_;
  std::unordered_map<int, Cell> cells_;
  int largestPpem_ = 0;
  std::unordered_map<uint32_t, char32_t> toUnicode_;
  std::unordered_map<char32_t, uint32_t> toCodePage_;
  std::unordered_map<uint64_t, Entry> glyphs_;
  int missing_ = 0;
};

// What a glyph file holds: these characters at these pixel sizes.
struct GlyphRequest {
  std::u32string chars;
  std::vector<int> ppems;
};

// One face of a glyph file: its glyphs are rendered by `source`.
struct GlyphFace {
  Script script;
  TextBackend* source;
  std::vector<GlyphRequest> requests;
};

// Renders every requested glyph of every face (regular style) and builds the
// code page table with the first face's source; the bytes of the glyph
// file. Single bytes that the source decodes are all in the table; double
// bytes only for the requested characters.
std::string MakeGlyphFile(const std::vector<GlyphFace>& faces);

// UTF-8 to code points; malformed bytes become U+FFFD.
std::u32string DecodeUtf8(const std::string& utf8);
std::string EncodeUtf8(const std::u32string& text);

// The one-pixel overstrike: one pixel wider, the ink OR-ed with itself
// shifted one pixel right.
Glyph Embolden(const Glyph& g);

}  // namespace platform
