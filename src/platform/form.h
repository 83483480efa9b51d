// Our stand-in for the little of the old form library the game touches:
// image and label components, key state, sound, and the window's own frame.
// The game sees only these; hosts fill them in and read them back.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/surface.h"
#include "platform/text.h"
#include "platform/timer.h"

namespace platform {

struct Image {
  Surface canvas;
  int Left = 0, Top = 0, Width = 0, Height = 0;
  bool Visible = true;
};

// A text label floating over the display; hosts draw it over the surface
// when they present, never into it.
struct Label {
  int Left = 0, Top = 0;
  bool Visible = false;
  std::string Caption;  // code page 932 bytes
  int PixelHeight = 24;
  Colour TextColour = 0x000000;
};

// Characters the game reacts to when typed.
enum TypedKey : uint8_t {
  kKeyEnter = 13,
  kKeyEsc = 27,
  kKeySpace = 32,
};

// Virtual-key codes of the keys play asks about.
enum VirtualKey : int {
  kVkLeft = 0x25,
  kVkUp = 0x26,
  kVkRight = 0x27,
  kVkDown = 0x28,
  kVkNumpad2 = 0x62,
  kVkNumpad4 = 0x64,
  kVkNumpad6 = 0x66,
  kVkNumpad8 = 0x68,
};

// Held keys from two sources, the keyboard and a gamepad acting as arrows.
class KeyState {
 public:
  bool held(int vk) const {
    return vk >= 0 && vk < 256 && (down_[static_cast<size_t>(vk)] || pad_[static_cast<size_t>(vk)]);
  }
  void set(int vk, bool down) {
    if (vk >= 0 && vk < 256) down_[static_cast<size_t>(vk)] = down;
  }
  void setPad(int vk, bool down) {
    if (vk >= 0 && vk < 256) pad_[static_cast<size_t>(vk)] = down;
  }
  void releaseAll() {
    down_.fill(false);
    pad_.fill(false);
  }

 private:
  std::array<bool, 256> down_{}, pad_{};
};

class Sound {
 public:
  virtual ~Sound() = default;
  // Starts the named WAV and returns at once; never reports failure.
  virtual void play(const std::string& name) = 0;
};

class SilentSound : public Sound {
 public:
  void play(const std::string&) override {}
};

// What a host hands the window when it builds it.
struct Services {
  Font& font;
  Sound& sound;
  const KeyState& keys;
  Scheduler& scheduler;
  int screenWidth = 1024, screenHeight = 768;
  // The Latin face, for a game in English; without it every text is drawn
  // with `font`.
  Font* latinFont = nullptr;
};

// The window frame: outer geometry, caption, focus.
struct Form {
  std::string Caption;  // UTF-8: it goes to the window system, not the surface
  int Left = 0, Top = 0, Width = 0, Height = 0;
  bool KeyPreview = true;
  bool Active = true;
};

}  // namespace platform
