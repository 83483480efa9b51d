// Reads the small XPM dialect our art is kept in: one or more characters a
// pixel, colours as "c #RRGGBB". The pictures are compiled in, so a bad one
// is a build mistake: the loader throws and start-up reports it.
#pragma once

#include <cstddef>

#include "platform/surface.h"

namespace platform {

Surface LoadXpm(const char* const* lines, size_t count);

}  // namespace platform
