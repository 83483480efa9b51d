// Text on a surface: Shift-JIS bytes in, exact-colour glyphs out.
// `Font` does the measuring and drawing; glyphs and the code page come from
// a `TextBackend` chosen by the host (FreeType and iconv on Linux). Glyphs are rendered
// without anti-aliasing, so every text pixel is exactly the colour asked for
// (flood fills and tests depend on that).
//
// Font asks its backend for each character and each glyph once: a character
// (one byte, or a lead and trail byte) gets a small number the first time
// it is seen, each size and weight keeps its glyphs in a table by that
// number, and a glyph is kept as the horizontal runs of its ink, so drawing
// is a few fills a row. Every backend shares this, the browser's included.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/surface.h"

namespace platform {

// Raised when no usable face exists; the message says what to install.
struct FontError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Points to pixels per em at 96 dpi, halves rounded away from zero.
int pointsToPixels(int points);

// One rendered glyph: its ink box relative to the pen and the baseline, as
// a mono bitmap, the form FreeType renders: `rows` rows of `pitch` bytes,
// one bit a pixel (1 = ink), the leftmost in a byte's top bit; bits past
// `width` are 0.
struct Glyph {
  int left = 0, top = 0, width = 0, rows = 0, advance = 0;
  int pitch = 0;
  std::vector<uint8_t> bits;
};

// Which face a backend serves: the game's Japanese Gothic, or a Latin face
// for texts written in Latin letters (English).
enum class Script { Japanese, Latin };

// One face and the game's code page, 932. Bold is the one-pixel overstrike:
// every advance one pixel wider, the ink OR-ed with itself shifted one pixel
// right.
class TextBackend {
 public:
  virtual ~TextBackend() = default;
  virtual Glyph render(char32_t cp, int ppem, bool bold) = 0;
  // The cell box above and below the baseline at this pixel size.
  virtual int ascent(int ppem) const = 0;
  virtual int descent(int ppem) const = 0;
  // CP932 bytes to code points; bytes that do not decode become '?'.
  virtual std::u32string decode(const std::string& sjis) = 0;
  // UTF-8 to CP932 bytes; throws std::runtime_error if something cannot map.
  virtual std::string encode(const std::string& utf8) = 0;
};

class Font {
 public:
  explicit Font(std::unique_ptr<TextBackend> backend);
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // Draws `sjis` with the top-left of its cell box at (x, y). With `box`, the
  // cell box is filled first. Returns the box's width in pixels.
  int draw(Surface& s, int x, int y, int points, bool bold, Colour colour, const std::string& sjis,
           std::optional<Colour> box = std::nullopt);
  // Same, with the size already in pixels per em (the label uses pixels).
  int drawPixels(Surface& s, int x, int y, int ppem, bool bold, Colour colour, const std::string& sjis,
                 std::optional<Colour> box = std::nullopt);
  int measure(int points, bool bold, const std::string& sjis);
  int measurePixels(int ppem, bool bold, const std::string& sjis);
  // Ascent + descent of the cell box at this pixel size.
  int lineHeight(int ppem) const;
  // The code points `sjis` is drawn as: the backend's decoding, taken a
  // character at a time.
  std::u32string codePoints(const std::string& sjis);
  // UTF-8 in CP932; throws std::runtime_error if something cannot map.
  std::string encode(const std::string& utf8) { return backend_->encode(utf8); }
  // A UTF-8 string literal in CP932, converted once. The cache is keyed by
  // the literal's address, so only pointers that never change may come here.
  const std::string& encodeLiteral(const char* utf8);

 private:
  struct Strike;
  struct CachedGlyph;
  struct Run;

  void toCharIds(const std::string& sjis);
  int32_t singleId(uint8_t b);
  int32_t pairId(uint8_t lead, uint8_t trail);
  int32_t charId(const std::u32string& decoded);
  Strike& strike(int ppem, bool bold);
  const CachedGlyph& glyph(Strike& strike, int32_t charId, int ppem, bool bold);
  const CachedGlyph& cache(Strike& strike, int32_t charId, const Glyph& g);
  void drawGlyph(Surface& s, int x, int y, const CachedGlyph& g, Colour colour) const;

  std::unique_ptr<TextBackend> backend_;
  // Characters by number: the code point of each, and how bytes map to them.
  std::vector<char32_t> codePoints_;
  std::array<int32_t, 256> singleIds_;
  std::array<std::unique_ptr<std::array<int32_t, 256>>, 256> pairIds_;
  int32_t badId_ = -1;        // '?', for bytes that do not decode
  std::vector<int32_t> ids_;  // the text being drawn, as character numbers
  // Glyphs of each pixel size and weight, by character number.
  std::vector<std::unique_ptr<Strike>> strikes_;       // 2 * ppem + bold, for ordinary sizes
  std::map<int, std::unique_ptr<Strike>> bigStrikes_;  // the rest
  std::vector<CachedGlyph> glyphs_;
  std::vector<Run> runs_;
  std::unordered_map<const char*, std::string> literals_;
};

}  // namespace platform
