// Text on a surface: Shift-JIS bytes in, exact-colour glyphs out.
// One proportional Japanese Gothic face, rendered without anti-aliasing so
// every text pixel is exactly the colour asked for (flood fills and tests
// depend on that). Glyphs are cached by (code point, pixel size, bold).
#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/surface.h"

namespace platform {

// Raised when no usable Japanese face exists; the message names the package.
struct FontError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Points to pixels per em at 96 dpi, halves rounded away from zero.
int pointsToPixels(int points);

class Font {
 public:
  // Finds the face through fontconfig; throws FontError if none fits.
  static std::unique_ptr<Font> open();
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
  // Ascent + descent of the cell box at this pixel size.
  int lineHeight(int ppem) const;

  struct Impl;

 private:
  explicit Font(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// CP932 bytes to UTF-32; bytes that do not decode become '?'.
std::u32string decodeCp932(const std::string& sjis);
// UTF-8 to CP932 bytes; throws std::runtime_error if something cannot map.
std::string toCp932(const std::string& utf8);

}  // namespace platform
