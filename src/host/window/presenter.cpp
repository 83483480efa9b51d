/*
 * Copies the game's view into the SDL window surface, converting only the rectangles ViewUpdate
 * reports as changed. present() gathers those rectangles and adds the old and new overlay patch
 * boxes when the patches change. If any patches are involved, it first composes view plus patches
 * into shown_. copy() then scales each rectangle by FitScale's whole factor, centres it and
 * converts its colours into the surface's format. The surface pointer and size from the last
 * finished frame are kept, so that a changed surface forces a full repaint.
 */
#include "host/window/presenter.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "host/window/input.h"
#include "host/window/video.h"

namespace gorimon {

Presenter::Presenter(SDL_Window* window) : window_(window) {
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (!SDL_GetWindowSurface(window_))
    throw StartupError{std::string("cannot draw into the window: ") + SDL_GetError(), true};
}

void Presenter::present(TForm1& form, bool whole, const std::vector<OverlayPatch>& patches, bool patchesChanged) {
  SDL_Surface* target = SDL_GetWindowSurface(window_);
  if (!target) return;
  // A surface that is a different object or size than last time holds none of the earlier frame,
  // so everything is drawn again.
  whole = whole || target != target_ || target->w != targetW_ || target->h != targetH_;
  dirty_ = view_.update(form, whole);
  // Both old and new boxes are marked dirty: the old place gets the bare view back, and the new
  // place gets the patch.
  if (patchesChanged) {  // where they were and where they are now
    dirty_.insert(dirty_.end(), patchBoxes_.begin(), patchBoxes_.end());
    patchBoxes_.clear();
    for (const OverlayPatch& p : patches) patchBoxes_.push_back(p.box());
    dirty_.insert(dirty_.end(), patchBoxes_.begin(), patchBoxes_.end());
  }
  const std::vector<platform::Rect>& dirty = dirty_;
  if (dirty.empty()) return;
  const platform::Surface* from = &view_.view();
  // With no patches now and none changed, the view is copied directly; otherwise each dirty
  // rectangle is first rebuilt in shown_.
  if (!patches.empty() || patchesChanged) {
    for (const platform::Rect& r : dirty) compose(r, patches);
    from = &shown_;
  }

  // This frame's rectangles are not sent; a null target_ makes the next call's comparison force a
  // whole repaint that covers them.
  if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) {
    target_ = nullptr;  // all of it next time
    return;
  }
  const int k = FitScale(target->w, target->h);
  // Centring offsets: a target 40 pixels wider than the scaled picture gives left = 20; a narrower
  // one gives a negative offset that copy() clips.
  const int left = (target->w - kViewWidth * k) / 2, top = (target->h - kViewHeight * k) / 2;
  if (whole) SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 0, 0, 0));
  std::vector<SDL_Rect> sent;
  for (const platform::Rect& r : dirty) {
    const SDL_Rect changed = copy(target, *from, {r.left, r.top, r.right - r.left, r.bottom - r.top}, k, left, top);
    if (changed.w > 0) sent.push_back(changed);
  }
  if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
  if (whole)
    SDL_UpdateWindowSurface(window_);
  else if (!sent.empty())
    SDL_UpdateWindowSurfaceRects(window_, sent.data(), static_cast<int>(sent.size()));
  // Recorded only once a frame has gone out, so a failed lock leaves target_ null.
  target_ = target;
  targetW_ = target->w;
  targetH_ = target->h;
  ++frames_;
}

// One rectangle of the view into the window's pixels, each pixel a k x k
// block, colours from 0x00BBGGRR to the window's format, cut to the window
// (a window smaller than the picture shows its middle). Returns the
// window's rectangle that changed, maybe empty.
// The view's rectangle r into shown_, and every patch's part of it over it.
void Presenter::compose(const platform::Rect& r, const std::vector<OverlayPatch>& patches) {
  const platform::Rect whole{0, 0, kViewWidth, kViewHeight};
  auto cut = [](platform::Rect a, const platform::Rect& b) {
    return platform::Rect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                          std::min(a.bottom, b.bottom)};
  };
  // Parts of r outside the view are dropped, and an empty result composes nothing.
  const platform::Rect in = cut(r, whole);
  if (in.right <= in.left || in.bottom <= in.top) return;
  shown_.blit(view_.view(), in, in, platform::Rop::Copy);
  for (const OverlayPatch& p : patches) {
    const platform::Rect o = cut(in, p.box());
    if (o.right <= o.left || o.bottom <= o.top) continue;
    // The patch picture is indexed from its own corner: for a patch at x = 100 cut to o.left =
    // 110, reading starts at its column 10.
    shown_.blit(p.picture, {o.left - p.x, o.top - p.y, o.right - p.x, o.bottom - p.y}, o, platform::Rop::Copy);
  }
}

SDL_Rect Presenter::copy(SDL_Surface* target, const platform::Surface& source, const SDL_Rect& r, int k, int left,
                         int top) {
  // whole is r scaled by k and shifted by the centring offsets, and out is its part inside the
  // surface. With k = 2 and left = -10, r.x = 0 gives whole.x = -10 and out.x = 0, so skip = 10
  // drops the first five source pixels.
  SDL_Rect whole{left + r.x * k, top + r.y * k, r.w * k, r.h * k}, bounds{0, 0, target->w, target->h}, out;
  if (!SDL_IntersectRect(&whole, &bounds, &out)) return {0, 0, 0, 0};
  const Uint32 format = target->format->format;
  const int bytes = target->format->BytesPerPixel;
  line_.resize(static_cast<size_t>(r.w) * k);
  for (int y = r.y; y < r.y + r.h; ++y) {
    const platform::Colour* src = source.pixels() + static_cast<size_t>(y) * kViewWidth + r.x;
    for (int x = 0; x < r.w; ++x) {
      const platform::Colour c = src[x];
      Uint32 p;
      // Source colours are 0x00BBGGRR. XRGB and ARGB targets swap the red and blue bytes, XBGR and
      // ABGR take the value as it is, and both are made opaque. Other formats go through
      // SDL_MapRGB.
      if (format == SDL_PIXELFORMAT_XRGB8888 || format == SDL_PIXELFORMAT_ARGB8888)
        p = 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
      else if (format == SDL_PIXELFORMAT_XBGR8888 || format == SDL_PIXELFORMAT_ABGR8888)
        p = 0xFF000000u | c;
      else
        p = SDL_MapRGB(target->format, c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
      for (int i = 0; i < k; ++i) line_[static_cast<size_t>(x * k + i)] = p;
    }
    const size_t skip = static_cast<size_t>(out.x - whole.x), count = static_cast<size_t>(out.w);
    for (int i = 0; i < k; ++i) {
      const int row = top + y * k + i;
      if (row < out.y || row >= out.y + out.h) continue;
      Uint8* dst = static_cast<Uint8*>(target->pixels) + static_cast<size_t>(row) * target->pitch +
                   static_cast<size_t>(out.x) * bytes;
      if (bytes == 4) {
        std::memcpy(dst, line_.data() + skip, count * 4);
      } else {  // the pixel value's low-order bytes, in memory order
        // In 2- or 3-byte formats the value lives in the Uint32's low bytes, which on a big-endian
        // machine are its last bytes.
        const int from = SDL_BYTEORDER == SDL_BIG_ENDIAN ? 4 - bytes : 0;
        for (size_t x = 0; x < count; ++x)
          std::memcpy(dst + x * bytes, reinterpret_cast<const Uint8*>(&line_[skip + x]) + from,
                      static_cast<size_t>(bytes));
      }
    }
  }
  return out;
}

}  // namespace gorimon
