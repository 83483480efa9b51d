// Build step: writes the compiled-in icons as PNGs. Usage: make_icons
// OUTPUT-FOLDER (writes 16.png .. 256.png for the desktop's icon theme, each
// drawn at its size and see-through outside the bowl, and the page's opaque
// 192.png and 512.png).
#include <cstdio>
#include <optional>
#include <string>

#include "form/icons.h"
#include "platform/png.h"

namespace {

bool Write(const platform::Surface& icon, const std::string& folder, int size,
           std::optional<platform::Colour> outside) {
  std::string error, path = folder + "/" + std::to_string(size) + ".png";
  if (platform::WritePng(icon, path, &error, outside)) return true;
  std::fprintf(stderr, "make_icons: %s\n", error.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_icons OUTPUT-FOLDER\n");
    return 2;
  }
  for (int size : gorimon::kIconSizes) {
    platform::Surface icon = gorimon::LoadIcon(size);
    if (!Write(icon, argv[1], size, icon.pixel(0, 0))) return 1;  // the corner colour is the outside
  }
  for (int size : gorimon::kPageIconSizes)
    if (!Write(gorimon::LoadPageIcon(size), argv[1], size, std::nullopt)) return 1;
  return 0;
}
