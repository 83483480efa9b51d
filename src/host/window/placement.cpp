#include "host/window/placement.h"

#include <algorithm>

#include "form/tform1.h"
#include "host/window/input.h"

namespace gorimon {

namespace {

int Clamp(int v, int lo, int hi) { return std::max(lo, std::min(v, hi)); }

}  // namespace

Placement PlaceWindow(int askedScale, const Area& form, const Area& usable) {
  int scale = std::min(askedScale, FitScale(usable.w, usable.h));
  Area w{form.x, form.y, kViewWidth * scale, kViewHeight * scale};
  if (scale > 1) {
    w.x += (form.w - w.w) / 2;
    w.y += (form.h - w.h) / 2;
  }
  // Off the usable area only where the window is larger than all of it.
  w.x = Clamp(w.x, usable.x, std::max(usable.x, usable.x + usable.w - w.w));
  w.y = Clamp(w.y, usable.y, std::max(usable.y, usable.y + usable.h - w.h));
  return {scale, w};
}

}  // namespace gorimon
