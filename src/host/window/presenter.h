// Puts the game's picture (the display surface, and the floating label over
// it) into the window's own pixels, scaled by the largest whole factor that
// fits the window and centred on black. Only what changed since the last
// frame (host/view_update.h) is converted and sent to the X server: a tick
// that moves four faces sends four small pictures, not the whole window.
// The host's own pictures (host/window/overlay_painter.h) go over it there,
// in the window only.
#pragma once

#include <SDL.h>

#include <vector>

#include "form/tform1.h"
#include "host/view_update.h"
#include "host/window/overlay_painter.h"

namespace gorimon {

class Presenter {
 public:
  // The window's pixels in memory, sent by the X server's shared-memory
  // images: no renderer, no GPU, no GL context underneath. Throws a
  // StartupError when the window has none.
  explicit Presenter(SDL_Window* window);
  int frames() const { return frames_; }

  // Presents what changed; with `whole`, all of the window (exposed,
  // resized, a new game). `patches` go over the picture; `patchesChanged`
  // when they differ from the last call's.
  void present(TForm1& form, bool whole, const std::vector<OverlayPatch>& patches = {}, bool patchesChanged = false);

 private:
  SDL_Rect copy(SDL_Surface* target, const platform::Surface& source, const SDL_Rect& r, int k, int left, int top);
  void compose(const platform::Rect& r, const std::vector<OverlayPatch>& patches);

  SDL_Window* window_;
  SDL_Surface* target_ = nullptr;  // the window's pixels as last presented
  int targetW_ = 0, targetH_ = 0;
  ViewUpdate view_;
  platform::Surface shown_{kViewWidth, kViewHeight};  // the view with the patches over it
  std::vector<platform::Rect> patchBoxes_;            // where the last patches were
  std::vector<platform::Rect> dirty_;
  std::vector<Uint32> line_;
  int frames_ = 0;
};

}  // namespace gorimon
