// How the window host turns SDL's keys and gamepads into what the game
// understands: held arrows by virtual-key code, typed characters, and a
// gamepad's buttons as host/pad.h numbers them.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <optional>

#include "host/live_game.h"
#include "platform/form.h"

namespace gorimon {

// Arrow and keypad keys by position (whatever the NumLock state), or -1.
int VirtualKeyOf(SDL_Scancode sc);
// The same, and W A S D as the arrows (by position, as a game's letters
// go): the virtual key and which of its names (LiveGame::hold), or -1.
struct HeldKey {
  int vk;
  int alias;
};
HeldKey HeldKeyOf(SDL_Scancode sc);
// Enter (either Return key), Space, Esc as typed characters, or -1.
int TypedCharOf(SDL_Scancode sc);
// F11 and Alt+Enter switch fullscreen and never reach the game.
bool IsFullscreenToggle(SDL_Scancode sc, Uint16 mod);
// Ctrl+Q quits, as desktop programs do.
bool IsQuit(const SDL_Keysym& k);
// The host's own keys (none the game uses): F1 the card, M and - + the
// sound (by the letter or sign on the key), and while watching 1-4 and [ ]
// the speed, N and Tab the next game.
std::optional<LiveCommand> CommandOf(const SDL_Keysym& k);

// The largest whole factor at which 640 x 480 fits a w x h area, at least 1.
int FitScale(int w, int h);

// A gamepad's SDL events as the buttons and left stick of the standard
// layout that host/pad.h reads.
class PadInput {
 public:
  void button(SDL_GameControllerButton b, bool down);
  void axis(SDL_GameControllerAxis a, int value);
  void reset() { *this = PadInput(); }
  uint32_t buttons() const { return buttons_; }
  double x() const { return x_; }
  double y() const { return y_; }

 private:
  uint32_t buttons_ = 0;
  double x_ = 0, y_ = 0;
};

}  // namespace gorimon
