// How the window host turns SDL's keys and gamepads into what the game
// understands: held arrows by virtual-key code, and typed characters.
#pragma once

#include <SDL.h>

#include <array>

#include "platform/form.h"

namespace gorimon {

// Arrow and keypad keys by position (whatever the NumLock state), or -1.
int VirtualKeyOf(SDL_Scancode sc);
// Enter (either Return key), Space, Esc as typed characters, or -1.
int TypedCharOf(SDL_Scancode sc);
// F11 and Alt+Enter switch fullscreen and never reach the game.
bool IsFullscreenToggle(SDL_Scancode sc, Uint16 mod);

// The largest whole factor at which 640 x 480 fits a w x h area, at least 1.
int FitScale(int w, int h);

// A gamepad as the keyboard: D-pad and left stick hold the arrows, Start and
// A type Enter, X types Space, Back and B type Esc.
class PadInput {
 public:
  static constexpr int kDeadZone = 12000;  // of 32767: a resting stick drifts

  // Returns the character a press types, or -1.
  int button(SDL_GameControllerButton b, bool down);
  void axis(SDL_GameControllerAxis a, int value);
  void reset();
  bool held(int vk) const;
  // Copies the pad's arrows into the key state's pad source.
  void apply(platform::KeyState& keys) const;

 private:
  enum { kLeft, kRight, kUp, kDown };
  std::array<bool, 4> dpad_{}, stick_{};
};

}  // namespace gorimon
