// How the page host turns the browser's keys and gamepads into what the game
// understands, with the same map as the window host: held arrows by
// virtual-key code, typed Enter, Space and Esc. No browser calls here.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/form.h"

namespace gorimon {

// KeyboardEvent.code of an arrow or keypad key (whatever NumLock says), or -1.
int PageVirtualKey(std::string_view code);
// Enter (either one), Space, Esc as typed characters, or -1.
int PageTypedChar(std::string_view code);
// F11 and Alt+Enter switch fullscreen and never reach the game.
bool PageFullscreenToggle(std::string_view code, bool alt);

// A gamepad in the browser's standard layout as the keyboard: D-pad and left
// stick hold the arrows, Start and A type Enter, X types Space, Back and B
// type Esc.
class PagePad {
 public:
  static constexpr double kDeadZone = 12000.0 / 32767.0;  // a resting stick drifts
  enum Button { kA = 0, kB = 1, kX = 2, kBack = 8, kStart = 9, kUp = 12, kDown = 13, kLeft = 14, kRight = 15 };

  // Takes the pad's buttons (bit n: button n pressed) and left stick; returns
  // the characters typed by the buttons pressed since the last update.
  std::vector<int> update(uint32_t buttons, double stickX, double stickY);
  void reset();
  // Copies the pad's arrows into the key state's pad source.
  void apply(platform::KeyState& keys) const;

 private:
  uint32_t buttons_ = 0;
  double x_ = 0, y_ = 0;
};

}  // namespace gorimon
