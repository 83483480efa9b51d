#include "platform/xpm.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <unordered_map>

namespace platform {

Surface LoadXpm(const char* const* lines, size_t count) {
  int w = 0, h = 0, colours = 0, cpp = 0;
  if (count < 1 || std::sscanf(lines[0], "%d %d %d %d", &w, &h, &colours, &cpp) != 4 || w <= 0 || h <= 0 ||
      colours <= 0 || cpp <= 0 || count < static_cast<size_t>(1 + colours + h))
    throw std::runtime_error("malformed XPM header");
  std::unordered_map<std::string, Colour> palette;
  for (int i = 0; i < colours; ++i) {
    const char* line = lines[1 + i];
    if (std::strlen(line) < static_cast<size_t>(cpp)) throw std::runtime_error("malformed XPM colour");
    const char* hash = std::strstr(line + cpp, "c #");
    unsigned rgb = 0;
    if (!hash || std::sscanf(hash + 3, "%6x", &rgb) != 1) throw std::runtime_error("malformed XPM colour");
    Colour bgr = ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
    palette[std::string(line, static_cast<size_t>(cpp))] = bgr;
  }
  Surface s(w, h);
  for (int y = 0; y < h; ++y) {
    const char* row = lines[1 + colours + y];
    if (std::strlen(row) != static_cast<size_t>(w * cpp)) throw std::runtime_error("XPM row of the wrong width");
    for (int x = 0; x < w; ++x) {
      auto it = palette.find(std::string(row + x * cpp, static_cast<size_t>(cpp)));
      if (it == palette.end()) throw std::runtime_error("XPM pixel of an unknown colour");
      s.setPixel(x, y, it->second);
    }
  }
  return s;
}

}  // namespace platform
