// Build step: writes the compiled-in icons as PNGs for the desktop's icon
// theme and the web page. Usage: make_icons OUTPUT-FOLDER (writes 16.png,
// 32.png, 128.png, and the page's 192.png and 512.png: the 128-pixel art,
// scaled nearest neighbour, so its pixels stay crisp).
#include <cstdio>
#include <string>

#include "form/sheets.h"
#include "platform/png.h"

namespace {

platform::Surface ScaleNearest(const platform::Surface& from, int size) {
  platform::Surface to(size, size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) to.setPixel(x, y, from.pixel(x * from.width() / size, y * from.height() / size));
  return to;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_icons OUTPUT-FOLDER\n");
    return 2;
  }
  for (int size : {16, 32, 128, 192, 512}) {
    platform::Surface icon = size > 128 ? ScaleNearest(gorimon::LoadIcon(128), size) : gorimon::LoadIcon(size);
    std::string error, path = std::string(argv[1]) + "/" + std::to_string(size) + ".png";
    if (!platform::WritePng(icon, path, &error, icon.pixel(0, 0))) {  // the corner colour is the outside
      std::fprintf(stderr, "make_icons: %s\n", error.c_str());
      return 1;
    }
  }
  return 0;
}
