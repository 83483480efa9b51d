/*
 * Turns compiled-in XPM lines into a Surface. The header line gives width, height, colour count
 * and characters per pixel. Each colour line adds its first cpp characters to a Palette as a key.
 * Pixel rows are then read cpp characters at a time and looked up in that Palette. A bad header,
 * colour line or row, or an unknown key, throws std::runtime_error.
 */
#include "platform/xpm.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string_view>

namespace platform {

namespace {

// A palette key of one character is looked up by its byte; longer keys, which
// our art does not use, in an ordered map.
class Palette {
 public:
  // Every byte slot starts as kNone, so a byte no colour line named finds nothing.
  explicit Palette(int cpp) : cpp_(static_cast<size_t>(cpp)) { byByte_.fill(kNone); }
  void add(std::string_view key, Colour c) {
    if (cpp_ == 1) {
      byByte_[static_cast<unsigned char>(key[0])] = c;
    } else {
      // The keys view the colour lines themselves, which stay alive for as long as the palette
      // inside LoadXpm.
      byKey_[key] = c;
    }
  }
  // kNone when the key names no colour.
  uint64_t find(const char* key) const {
    if (cpp_ == 1) return byByte_[static_cast<unsigned char>(*key)];
    auto it = byKey_.find(std::string_view(key, cpp_));
    return it == byKey_.end() ? kNone : it->second;
  }
  static constexpr uint64_t kNone = ~uint64_t(0);

 private:
  size_t cpp_;
  std::array<uint64_t, 256> byByte_;
  std::map<std::string_view, Colour> byKey_;
};

}  // namespace

Surface LoadXpm(const char* const* lines, size_t count) {
  int w = 0, h = 0, colours = 0, cpp = 0;
  // The count check makes sure the lines for the header, every colour and every row exist before
  // any of them is indexed.
  if (count < 1 || std::sscanf(lines[0], "%d %d %d %d", &w, &h, &colours, &cpp) != 4 || w <= 0 || h <= 0 ||
      colours <= 0 || cpp <= 0 || count < static_cast<size_t>(1 + colours + h))
    throw std::runtime_error("malformed XPM header");
  Palette palette(cpp);
  for (int i = 0; i < colours; ++i) {
    const char* line = lines[1 + i];
    if (std::strlen(line) < static_cast<size_t>(cpp)) throw std::runtime_error("malformed XPM colour");
    // The search starts after the key, so key characters are never taken for the colour.
    const char* hash = std::strstr(line + cpp, "c #");
    unsigned rgb = 0;
    if (!hash || std::sscanf(hash + 3, "%6x", &rgb) != 1) throw std::runtime_error("malformed XPM colour");
    // #102030 becomes 0x302010, with red in the low byte and blue in the high one.
    Colour bgr = ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
    palette.add(std::string_view(line, static_cast<size_t>(cpp)), bgr);
  }
  Surface s(w, h);
  Colour* out = s.pixels();
  for (int y = 0; y < h; ++y) {
    const char* row = lines[1 + colours + y];
    // The length must be exactly w * cpp, so the pixel loop stays inside the row.
    if (std::strlen(row) != static_cast<size_t>(w) * cpp) throw std::runtime_error("XPM row of the wrong width");
    for (int x = 0; x < w; ++x, row += cpp) {
      uint64_t c = palette.find(row);
      if (c == Palette::kNone) throw std::runtime_error("XPM pixel of an unknown colour");
      *out++ = static_cast<Colour>(c);
    }
  }
  return s;
}

}  // namespace platform
