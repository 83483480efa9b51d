// The game's icon, a bowl of ramen, drawn anew at every size it is shown at
// (tools/draw_sprites.py): the desktop's, on a see-through corner colour,
// and the page's, which fill the square and keep the bowl inside the middle
// circle a phone's mask leaves. A separate unit, so that only the programs
// that show an icon carry the pictures.
#pragma once

#include <array>

#include "platform/surface.h"

namespace gorimon {

// The icon theme's sizes, each drawn for itself; the corner pixel's colour is
// the outside.
inline constexpr std::array<int, 6> kIconSizes = {16, 32, 48, 64, 128, 256};
// The page's icons (its manifest's): pixel art enlarged by whole factors.
inline constexpr std::array<int, 2> kPageIconSizes = {192, 512};

// The picture drawn for the largest size in kIconSizes not above `size`.
platform::Surface LoadIcon(int size);
// 192 or 512 pixels, opaque.
platform::Surface LoadPageIcon(int size);

}  // namespace gorimon
