#include "host/window/input.h"

#include <algorithm>

namespace gorimon {

int VirtualKeyOf(SDL_Scancode sc) {
  switch (sc) {
    case SDL_SCANCODE_LEFT: return platform::kVkLeft;
    case SDL_SCANCODE_RIGHT: return platform::kVkRight;
    case SDL_SCANCODE_UP: return platform::kVkUp;
    case SDL_SCANCODE_DOWN: return platform::kVkDown;
    case SDL_SCANCODE_KP_2: return platform::kVkNumpad2;
    case SDL_SCANCODE_KP_4: return platform::kVkNumpad4;
    case SDL_SCANCODE_KP_6: return platform::kVkNumpad6;
    case SDL_SCANCODE_KP_8: return platform::kVkNumpad8;
    default: return -1;
  }
}

int TypedCharOf(SDL_Scancode sc) {
  switch (sc) {
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_RETURN2:
    case SDL_SCANCODE_KP_ENTER: return platform::kKeyEnter;
    case SDL_SCANCODE_SPACE: return platform::kKeySpace;
    case SDL_SCANCODE_ESCAPE: return platform::kKeyEsc;
    default: return -1;
  }
}

bool IsFullscreenToggle(SDL_Scancode sc, Uint16 mod) {
  if (sc == SDL_SCANCODE_F11) return true;
  return (mod & KMOD_ALT) && (sc == SDL_SCANCODE_RETURN || sc == SDL_SCANCODE_KP_ENTER);
}

int FitScale(int w, int h) { return std::max(1, std::min(w / 640, h / 480)); }

int PadInput::button(SDL_GameControllerButton b, bool down) {
  switch (b) {
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: dpad_[kLeft] = down; return -1;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: dpad_[kRight] = down; return -1;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: dpad_[kUp] = down; return -1;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: dpad_[kDown] = down; return -1;
    case SDL_CONTROLLER_BUTTON_START:
    case SDL_CONTROLLER_BUTTON_A: return down ? platform::kKeyEnter : -1;
    case SDL_CONTROLLER_BUTTON_X: return down ? platform::kKeySpace : -1;
    case SDL_CONTROLLER_BUTTON_BACK:
    case SDL_CONTROLLER_BUTTON_B: return down ? platform::kKeyEsc : -1;
    default: return -1;
  }
}

void PadInput::axis(SDL_GameControllerAxis a, int value) {
  if (a == SDL_CONTROLLER_AXIS_LEFTX) {
    stick_[kLeft] = value < -kDeadZone;
    stick_[kRight] = value > kDeadZone;
  } else if (a == SDL_CONTROLLER_AXIS_LEFTY) {
    stick_[kUp] = value < -kDeadZone;
    stick_[kDown] = value > kDeadZone;
  }
}

void PadInput::reset() {
  dpad_.fill(false);
  stick_.fill(false);
}

bool PadInput::held(int vk) const {
  auto on = [&](int i) { return dpad_[static_cast<size_t>(i)] || stick_[static_cast<size_t>(i)]; };
  switch (vk) {
    case platform::kVkLeft: return on(kLeft);
    case platform::kVkRight: return on(kRight);
    case platform::kVkUp: return on(kUp);
    case platform::kVkDown: return on(kDown);
    default: return false;
  }
}

void PadInput::apply(platform::KeyState& keys) const {
  for (int vk : {platform::kVkLeft, platform::kVkRight, platform::kVkUp, platform::kVkDown}) keys.setPad(vk, held(vk));
}

}  // namespace gorimon
