// Build step: writes the compiled-in icons as PNGs for the desktop's icon
// theme. Usage: make_icons OUTPUT-FOLDER (writes 16.png, 32.png, 128.png).
#include <cstdio>
#include <string>

#include "form/sheets.h"
#include "platform/png.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_icons OUTPUT-FOLDER\n");
    return 2;
  }
  for (int size : {16, 32, 128}) {
    platform::Surface icon = gorimon::LoadIcon(size);
    std::string error, path = std::string(argv[1]) + "/" + std::to_string(size) + ".png";
    if (!platform::WritePng(icon, path, &error, icon.pixel(0, 0))) {  // the corner colour is the outside
      std::fprintf(stderr, "make_icons: %s\n", error.c_str());
      return 1;
    }
  }
  return 0;
}
