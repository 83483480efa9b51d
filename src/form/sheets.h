// The compiled-in artwork: sprite sheet A (tiles, items, customers) and
// sprite sheet B (the owner and his cooks seen from above, and their mask).
#pragma once

#include "platform/surface.h"

namespace gorimon {

platform::Surface LoadSheetA();  // 320 x 65
platform::Surface LoadSheetB();  // 193 x 97

}  // namespace gorimon
