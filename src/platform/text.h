// Text on a surface: Shift-JIS bytes in, exact-colour glyphs out.
// `Font` does the measuring and drawing; glyphs and the code page come from
// a `TextBackend` chosen by the host (FreeType and iconv on Linux). Glyphs are rendered
// without anti-aliasing, so every text pixel is exactly the colour asked for
// (flood fills and tests depend on that), and cached by (code point, pixel
// size, bold).
#pragma once

#include <cstdint>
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

// One rendered glyph: its ink box relative to the pen and the baseline.
struct Glyph {
  int left = 0, top = 0, width = 0, rows = 0, advance = 0;
  std::vector<uint8_t> bits;  // one byte a pixel, 1 = ink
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
  // Ascent + descent of the cell box at this pixel size.
  int lineHeight(int ppem) const;
  // A UTF-8 string literal in CP932, converted once. The cache is keyed by
  // the literal's address, so only pointers that never change may come here.
  const std::string& encodeLiteral(const char* utf8);

 private:
  const Glyph& glyph(char32_t cp, int ppem, bool bold);
  const std::u32string& decode(const std::string& sjis);

  std::unique_ptr<TextBackend> backend_;
  std::unordered_map<uint64_t, Glyph> glyphs_;
  std::unordered_map<std::string, std::u32string> decoded_;
  std::unordered_map<const char*, std::string> literals_;
};

}  // namespace platform
