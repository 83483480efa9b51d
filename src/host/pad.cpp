/*
 * Turns a gamepad into keyboard input: update() reports newly pressed buttons as typed keys and
 * keeps the pad's state, which apply() copies into the held arrows.
 */
#include "host/pad.h"

namespace gorimon {

std::vector<int> Pad::update(uint32_t buttons, double stickX, double stickY) {
  std::vector<int> typed;
  // Set now but not at the last update: buttons_ 0b1 and buttons 0b101 give bit 2, X, typed as
  // Space.
  const uint32_t pressed = buttons & ~buttons_;
  for (int b : {kA, kB, kX, kBack, kStart}) {
    if (!((pressed >> b) & 1u)) continue;
    typed.push_back(b == kA || b == kStart ? platform::kKeyEnter : b == kX ? platform::kKeySpace : platform::kKeyEsc);
  }
  buttons_ = buttons;
  x_ = stickX;
  y_ = stickY;
  return typed;
}

void Pad::reset() {
  buttons_ = 0;
  x_ = y_ = 0;
}

void Pad::apply(platform::KeyState& keys) const {
  auto on = [&](int b) { return ((buttons_ >> b) & 1u) != 0; };
  // The stick counts beyond about 0.366 either way; negative y is up.
  keys.setPad(platform::kVkLeft, on(kLeft) || x_ < -kDeadZone);
  keys.setPad(platform::kVkRight, on(kRight) || x_ > kDeadZone);
  keys.setPad(platform::kVkUp, on(kUp) || y_ < -kDeadZone);
  keys.setPad(platform::kVkDown, on(kDown) || y_ > kDeadZone);
}

}  // namespace gorimon
