/*
 * Gives the desktop icon by choosing among compiled-in XPM pictures by size, and the page icons by
 * enlarging two small pixel-art pictures by whole factors. Each call decodes the picture anew.
 */
#include "form/icons.h"

#include <iterator>

#include "platform/xpm.h"

namespace gorimon {
namespace {
#include "icon128.xpm"
#include "icon16.xpm"
#include "icon256.xpm"
#include "icon32.xpm"
#include "icon48.xpm"
#include "icon64.xpm"
#include "page_icon128.xpm"
#include "page_icon96.xpm"

// Nearest-neighbour enlargement: each source pixel becomes a factor x factor block, so 96 pixels
// at factor 2 give 192.
platform::Surface Enlarged(const platform::Surface& art, int factor) {
  platform::Surface out(art.width() * factor, art.height() * factor);
  for (int y = 0; y < out.height(); ++y)
    for (int x = 0; x < out.width(); ++x) out.setPixel(x, y, art.pixel(x / factor, y / factor));
  return out;
}

}  // namespace

// Thresholds checked from the top down: a size of 100 gets the 64 picture, and anything below 32
// gets the 16 one.
platform::Surface LoadIcon(int size) {
  if (size >= 256) return platform::LoadXpm(icon256_xpm, std::size(icon256_xpm));
  if (size >= 128) return platform::LoadXpm(icon128_xpm, std::size(icon128_xpm));
  if (size >= 64) return platform::LoadXpm(icon64_xpm, std::size(icon64_xpm));
  if (size >= 48) return platform::LoadXpm(icon48_xpm, std::size(icon48_xpm));
  if (size >= 32) return platform::LoadXpm(icon32_xpm, std::size(icon32_xpm));
  return platform::LoadXpm(icon16_xpm, std::size(icon16_xpm));
}

// 512 and above give the 128 picture times 4, which is 512; any smaller size gives the 96 picture
// times 2, which is 192.
platform::Surface LoadPageIcon(int size) {
  if (size >= 512) return Enlarged(platform::LoadXpm(page_icon128_xpm, std::size(page_icon128_xpm)), 4);
  return Enlarged(platform::LoadXpm(page_icon96_xpm, std::size(page_icon96_xpm)), 2);
}

}  // namespace gorimon
