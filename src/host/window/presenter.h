// Puts the game's picture (the display surface, and the floating label over
// it) into the window's own pixels, scaled by the largest whole factor that
// fits the window and centred on black. Only what changed since the last
// frame (host/view_update.h) is converted and sent to the X server: a tick
// that moves four faces sends four small pictures, not the whole window.
#pragma once

#include <SDL.h>

#include <vector>

#include "form/tform1.h"
#include "host/view_update.h"

namespace gorimon {

class Presenter {
 public:
  // The window's pixels in memory, sent by the X server's shared-memory
  // images: no renderer, no GPU, no GL context underneath. Throws a
  // StartupError when the window has none.
  explicit Presenter(SDL_Window* window);
  int frames() const { return frames_; }

  // Presents what changed; with `whole`, all of the window (exposed,
  // resized, a new game).
  void present(TForm1& form, bool whole);

 private:
  SDL_Rect copy(SDL_Surface* target, const SDL_Rect& r, int k, int left, int top);

  SDL_Window* window_;
  SDL_Surface* target_ = nullptr;  // the window's pixels as last presented
  int targetW_ = 0, targetH_ = 0;
  ViewUpdate view_;
  std::vector<Uint32> line_;
  int frames_ = 0;
};

}  // namespace gorimon
