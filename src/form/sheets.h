// The compiled-in artwork: sprite sheet A (tiles, items, customers), sprite
// sheet B (faces and their mask) and the window icons.
#pragma once

#include "platform/surface.h"

namespace gorimon {

platform::Surface LoadSheetA();        // 320 x 65
platform::Surface LoadSheetB();        // 193 x 97
platform::Surface LoadIcon(int size);  // 16, 32 or 128

}  // namespace gorimon
