// The page host's key and gamepad map: the window host's, in browser terms.
#include "host/pad.h"
#include "host/web/page_input.h"

#include <gtest/gtest.h>

using gorimon::Pad;

// Each browser key code maps to a walking virtual key or to a typed character, with -1 meaning no
// mapping. Enter and NumpadEnter both type 13, Space 32 and Escape 27, while KeyA, Numpad5, Tab
// and the empty code give -1 from both.
TEST(PageInput, KeysByCode) {
  struct Case {
    const char* code;
    int vk, typed;
  } cases[] = {
      {"ArrowLeft", platform::kVkLeft, -1},
      {"ArrowUp", platform::kVkUp, -1},
      {"ArrowRight", platform::kVkRight, -1},
      {"ArrowDown", platform::kVkDown, -1},
      {"Numpad2", platform::kVkNumpad2, -1},
      {"Numpad4", platform::kVkNumpad4, -1},
      {"Numpad6", platform::kVkNumpad6, -1},
      {"Numpad8", platform::kVkNumpad8, -1},
      {"Enter", -1, 13},
      {"NumpadEnter", -1, 13},
      {"Space", -1, 32},
      {"Escape", -1, 27},
      {"KeyA", -1, -1},
      {"Numpad5", -1, -1},
      {"Tab", -1, -1},
      {"", -1, -1},
  };
  // Both maps are checked for every code, so a code that walks must type -1 and a code that types
  // must walk -1.
  for (const Case& c : cases) {
    EXPECT_EQ(gorimon::PageVirtualKey(c.code), c.vk) << c.code;
    EXPECT_EQ(gorimon::PageTypedChar(c.code), c.typed) << c.code;
  }
  // W A S D walk as the arrows, by position, under another name.
  for (auto [code, vk] : {std::pair{"KeyW", platform::kVkUp}, {"KeyA", platform::kVkLeft}, {"KeyS", platform::kVkDown},
                          {"KeyD", platform::kVkRight}}) {
    // KeyA gives -1 from PageVirtualKey above but kVkLeft here, so W, A, S and D walk only as held
    // keys, marked with alias 1.
    EXPECT_EQ(gorimon::PageHeldKey(code).vk, vk) << code;
    EXPECT_EQ(gorimon::PageHeldKey(code).alias, 1) << code;
  }
  // An arrow is the key itself, so its alias is 0.
  EXPECT_EQ(gorimon::PageHeldKey("ArrowUp").alias, 0);
  EXPECT_EQ(gorimon::PageHeldKey("KeyQ").vk, -1);
  // F11 toggles whatever the flag says, Enter toggles only when the flag is true, and F12 never
  // does.
  EXPECT_TRUE(gorimon::PageFullscreenToggle("F11", false));
  EXPECT_TRUE(gorimon::PageFullscreenToggle("Enter", true));
  EXPECT_FALSE(gorimon::PageFullscreenToggle("Enter", false));
  EXPECT_FALSE(gorimon::PageFullscreenToggle("F12", true));
}

// Each update returns the codes of buttons newly pressed since the last call. Start types 13 and
// Back 27, and A, X and B pressed together give 13, 27 and 32.
TEST(Pad, ButtonsTypeOnPressOnly) {
  Pad pad;
  auto bit = [](int b) { return uint32_t(1) << b; };
  EXPECT_EQ(pad.update(bit(Pad::kStart), 0, 0), std::vector<int>{13});
  EXPECT_EQ(pad.update(bit(Pad::kStart), 0, 0), std::vector<int>{});  // held: nothing more
  EXPECT_EQ(pad.update(bit(Pad::kA) | bit(Pad::kX) | bit(Pad::kB), 0, 0), (std::vector<int>{13, 27, 32}));
  EXPECT_EQ(pad.update(bit(Pad::kBack), 0, 0), std::vector<int>{27});
  EXPECT_EQ(pad.update(bit(3) | bit(4) | bit(16), 0, 0), std::vector<int>{});  // Y, shoulders, home: nothing
}

// Arrows come from the d-pad bits or the stick, where negative y is up. A stick at 0.3 on each
// axis stays in the dead zone and 0.5 leaves it, so the threshold lies between the two.
TEST(Pad, ArrowsFromDpadAndStick) {
  struct Case {
    uint32_t buttons;
    double x, y;
    bool left, right, up, down;
  } cases[] = {
      {0, 0, 0, false, false, false, false},
      {1u << Pad::kLeft, 0, 0, true, false, false, false},
      {1u << Pad::kDown | 1u << Pad::kRight, 0, 0, false, true, false, true},
      {0, -0.9, 0, true, false, false, false},
      {0, 0.3, -0.3, false, false, false, false},  // inside the dead zone
      {0, 0.5, -0.5, false, true, true, false},
  };
  for (const Case& c : cases) {
    // A fresh Pad for each case keeps one case's presses from carrying into the next.
    Pad pad;
    platform::KeyState keys;
    pad.update(c.buttons, c.x, c.y);
    pad.apply(keys);
    EXPECT_EQ(keys.held(platform::kVkLeft), c.left);
    EXPECT_EQ(keys.held(platform::kVkRight), c.right);
    EXPECT_EQ(keys.held(platform::kVkUp), c.up);
    EXPECT_EQ(keys.held(platform::kVkDown), c.down);
    // After reset, apply must release all four arrows, so no direction stays held once the pad is
    // reset.
    pad.reset();
    pad.apply(keys);
    EXPECT_FALSE(keys.held(platform::kVkLeft) || keys.held(platform::kVkRight) || keys.held(platform::kVkUp) ||
                 keys.held(platform::kVkDown));
  }
}

// The same key is mapped both by position and by character. Semicolon typing "m" mutes, and Digit1
// typing "&" still picks Speed1. Any modified key gives no command, which leaves Ctrl and - to the
// browser.
TEST(PageInput, ThePagesOwnKeys) {
  using gorimon::LiveCommand;
  struct Case {
    const char* code;
    const char* key;
    bool modified;
    std::optional<LiveCommand> c;
  } cases[] = {
      {"F1", "F1", false, LiveCommand::Help},
      {"KeyM", "m", false, LiveCommand::ToggleMute},
      {"Semicolon", "m", false, LiveCommand::ToggleMute},  // where a French keyboard has its M
      {"Minus", "-", false, LiveCommand::Quieter},
      {"Equal", "+", false, LiveCommand::Louder},
      {"Equal", "=", false, LiveCommand::Louder},
      {"NumpadAdd", "+", false, LiveCommand::Louder},
      {"NumpadSubtract", "-", false, LiveCommand::Quieter},
      {"Minus", "-", true, std::nullopt},  // Ctrl and -: the browser zooms out
      {"Digit1", "1", false, LiveCommand::Speed1},
      {"Digit4", "4", false, LiveCommand::Speed8},
      {"Digit1", "&", false, LiveCommand::Speed1},  // by position
      {"BracketRight", "]", false, LiveCommand::Faster},
      {"KeyN", "n", false, LiveCommand::NextGame},
      {"KeyW", "w", false, std::nullopt},
      {"Tab", "Tab", false, std::nullopt},  // the page's focus goes round with it
  };
  for (const Case& c : cases) EXPECT_EQ(gorimon::PageCommand(c.code, c.key, c.modified), c.c) << c.code << " " << c.key;
}
