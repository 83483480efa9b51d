#include "host/web/page_input.h"

namespace gorimon {

int PageVirtualKey(std::string_view code) {
  struct Key {
    std::string_view code;
    int vk;
  };
  static constexpr Key kKeys[] = {
      {"ArrowLeft", platform::kVkLeft},  {"ArrowRight", platform::kVkRight}, {"ArrowUp", platform::kVkUp},
      {"ArrowDown", platform::kVkDown},  {"Numpad2", platform::kVkNumpad2},  {"Numpad4", platform::kVkNumpad4},
      {"Numpad6", platform::kVkNumpad6}, {"Numpad8", platform::kVkNumpad8},
  };
  for (const Key& k : kKeys)
    if (k.code == code) return k.vk;
  return -1;
}

int PageTypedChar(std::string_view code) {
  if (code == "Enter" || code == "NumpadEnter") return 13;
  if (code == "Space") return 32;
  if (code == "Escape") return 27;
  return -1;
}

bool PageFullscreenToggle(std::string_view code, bool alt) {
  return code == "F11" || (alt && (code == "Enter" || code == "NumpadEnter"));
}

std::vector<int> PagePad::update(uint32_t buttons, double stickX, double stickY) {
  std::vector<int> typed;
  uint32_t pressed = buttons & ~buttons_;
  auto was = [&](int b) { return (pressed >> b) & 1u; };
  // In the order the buttons are numbered, one character each.
  for (int b : {kA, kB, kX, kBack, kStart}) {
    if (!was(b)) continue;
    typed.push_back(b == kA || b == kStart ? 13 : b == kX ? 32 : 27);
  }
  buttons_ = buttons;
  x_ = stickX;
  y_ = stickY;
  return typed;
}

void PagePad::reset() {
  buttons_ = 0;
  x_ = y_ = 0;
}

void PagePad::apply(platform::KeyState& keys) const {
  auto on = [&](int b) { return ((buttons_ >> b) & 1u) != 0; };
  keys.setPad(platform::kVkLeft, on(kLeft) || x_ < -kDeadZone);
  keys.setPad(platform::kVkRight, on(kRight) || x_ > kDeadZone);
  keys.setPad(platform::kVkUp, on(kUp) || y_ < -kDeadZone);
  keys.setPad(platform::kVkDown, on(kDown) || y_ > kDeadZone);
}

}  // namespace gorimon
