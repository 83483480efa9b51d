// A gamepad as the keyboard, in every host: the D-pad and the left stick
// hold the arrows, Start and A type Enter, X types Space, Back and B type
// Esc. Buttons come numbered as the browser's standard layout numbers them;
// the window host numbers SDL's the same way.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/form.h"

namespace gorimon {

class Pad {
 public:
  static constexpr double kDeadZone = 12000.0 / 32767.0;  // a resting stick drifts
  enum Button { kA = 0, kB = 1, kX = 2, kY = 3, kBack = 8, kStart = 9, kUp = 12, kDown = 13, kLeft = 14, kRight = 15 };

  // Takes the pad's buttons (bit n: button n pressed) and left stick (-1 to
  // 1 each way); returns the characters typed by the buttons pressed since
  // the last update, in the order the buttons are numbered.
  std::vector<int> update(uint32_t buttons, double stickX, double stickY);
  void reset();
  // Copies the pad's arrows into the key state's pad source.
  void apply(platform::KeyState& keys) const;

 private:
  uint32_t buttons_ = 0;
  double x_ = 0, y_ = 0;
};

}  // namespace gorimon
