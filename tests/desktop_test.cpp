// Desktop comforts around the game: the command line, whole-factor scaling,
// the gamepad and keyboard mapping.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/options.h"
#include "host/pad.h"
#include "host/window/input.h"
#include "host/window/placement.h"

using gorimon::Options;

// Each row gives the arguments, whether ParseOptions accepts them and, when it does, the mode,
// scale, fullscreen flag and save flag it must leave; when it refuses, a fragment its error must
// contain. Rows such as "--scale 2 --help" show that a later --help still keeps the scale read
// before it.
TEST(Options, CommandLines) {
  struct Case {
    std::vector<std::string> args;
    bool ok;
    Options::Mode mode;
    int scale;
    bool fullscreen;
    const char* error;
    // Rows that leave this out expect the high score to be kept; only the rows with --no-save set
    // it false.
    bool keepHighScore = true;
  } cases[] = {
      {{}, true, Options::Window, 1, false, ""},
      {{"--scale", "3"}, true, Options::Window, 3, false, ""},
      {{"--fullscreen", "--scale", "8"}, true, Options::Window, 8, true, ""},
      {{"--replay", "s.txt"}, true, Options::Replay, 1, false, ""},
      {{"--replay", "-", "--trace", "-"}, true, Options::Replay, 1, false, ""},
      {{"--help"}, true, Options::Help, 1, false, ""},
      {{"--scale", "2", "--help"}, true, Options::Help, 2, false, ""},
      {{"--version"}, true, Options::Version, 1, false, ""},
      {{"--no-save"}, true, Options::Window, 1, false, "", false},
      {{"--scale", "2", "--no-save"}, true, Options::Window, 2, false, "", false},
      {{"--replay", "s.txt", "--no-save"}, true, Options::Replay, 1, false, "", false},
      {{"--scale", "0"}, false, Options::Window, 1, false, "1 to 8"},
      {{"--scale", "9"}, false, Options::Window, 1, false, "1 to 8"},
      {{"--scale", "2x"}, false, Options::Window, 1, false, "1 to 8"},
      {{"--scale"}, false, Options::Window, 1, false, "needs a value"},
      {{"--replay"}, false, Options::Window, 1, false, "needs a value"},
      {{"--trace", "t"}, true, Options::Window, 1, false, ""},
      {{"--record", "r.txt", "--trace", "t", "--scale", "2"}, true, Options::Window, 2, false, ""},
      {{"--watch", "r.txt", "--fullscreen"}, true, Options::Watch, 1, true, ""},
      {{"--watch-best", "--scale", "3"}, true, Options::Watch, 3, false, ""},
      {{"--record"}, false, Options::Window, 1, false, "needs a value"},
      {{"--record", ""}, false, Options::Window, 1, false, "--record needs a file name"},
      {{"--record", "-", "--trace", "-"}, false, Options::Window, 1, false, "both write to standard output"},
      {{"--replay", "s", "--record", "r"}, false, Options::Window, 1, false, "without a window"},
      {{"--replay", "s", "--watch", "r"}, false, Options::Window, 1, false, "do not go together"},
      {{"--watch", "r", "--trace", "t"}, false, Options::Window, 1, false, "--watch shows a recording"},
      {{"--watch-best", "--record", "r"}, false, Options::Window, 1, false, "--watch shows a recording"},
      {{"--replay", "s", "--trace", ""}, false, Options::Window, 1, false, "--trace needs a file name"},
      {{"--replay", ""}, false, Options::Window, 1, false, "--replay needs a script file name"},
      {{"--replay", "s", "--scale", "2"}, false, Options::Window, 1, false, "without a window"},
      {{"--frobnicate"}, false, Options::Window, 1, false, "unknown option"},
      {{"play"}, false, Options::Window, 1, false, "unknown option"},
  };
  for (const Case& c : cases) {
    Options o;
    std::string error;
    std::string line;
    // The arguments joined with spaces, only to name the failing row in a message.
    for (const auto& a : c.args) line += a + " ";
    EXPECT_EQ(gorimon::ParseOptions(c.args, &o, &error), c.ok) << line;
    // A refused row's mode, scale and flags are never compared, so only its error fragment
    // matters.
    if (c.ok) {
      EXPECT_EQ(o.mode, c.mode) << line;
      EXPECT_EQ(o.window.scale, c.scale) << line;
      EXPECT_EQ(o.window.fullscreen, c.fullscreen) << line;
      EXPECT_EQ(o.window.keepHighScore, c.keepHighScore) << line;
    } else {
      // A substring match: the whole error need not equal the fragment, only contain it.
      EXPECT_NE(error.find(c.error), std::string::npos) << line << " -> " << error;
    }
  }
}

// The rows fit 640 x 480 whole times, never going below 1: 1279 x 960 gives 1 because 1280 is the
// width that 2 needs, 1280 x 479 gives 1 on height alone, and 5120 x 2880 gives 6 because 2880 /
// 480 = 6 although 5120 / 640 = 8.
TEST(Scaling, LargestWholeFactorThatFits) {
  struct Case {
    int w, h, k;
  } cases[] = {{640, 480, 1},   {1279, 960, 1},  {1280, 960, 2}, {1920, 1080, 2}, {2560, 1440, 3},
               {3840, 2160, 4}, {5120, 2880, 6}, {300, 200, 1},  {1280, 479, 1}};
  for (const Case& c : cases) EXPECT_EQ(gorimon::FitScale(c.w, c.h), c.k) << c.w << "x" << c.h;
}

TEST(Scaling, TheWindowFitsTheScreen) {
  using gorimon::Area;
  // The form as the game centres its 644 x 480 frame on each screen.
  struct Case {
    int asked;
    Area usable;
    int scale, x, y;
  } cases[] = {
      {1, {0, 0, 1024, 768}, 1, 190, 144},   // as designed
      {2, {0, 0, 1600, 1200}, 2, 160, 120},  // the same centre, doubled
      {3, {0, 0, 1280, 1024}, 2, 0, 32},     // 3 would hang off: 2 fits
      {8, {0, 0, 1280, 1024}, 2, 0, 32},     // the largest that fits
      {8, {0, 0, 3840, 2160}, 4, 640, 120},  // 4K: 4 is the most
      {2, {0, 40, 1280, 984}, 2, 0, 40},     // a panel on top: pushed below it
      {2, {64, 0, 1344, 1024}, 2, 64, 32},   // a panel on the left
      {1, {0, 0, 600, 400}, 1, 0, 0},        // a screen smaller than the window
  };
  for (const Case& c : cases) {
    // The whole screen reaches from 0,0 to the usable area's far corner, so a panel on top, as in
    // {0, 40, 1280, 984}, gives a 1280 x 1024 screen.
    const Area screen{0, 0, c.usable.x + c.usable.w, c.usable.y + c.usable.h};
    // The 644 x 480 form sits at the screen's centre: on 1024 x 768 that is 512 - 322 = 190 and
    // 384 - 240 = 144, the first row's window position at scale 1.
    const Area form{screen.w / 2 - 322, screen.h / 2 - 240, 644, 480};
    gorimon::Placement p = gorimon::PlaceWindow(c.asked, form, c.usable);
    EXPECT_EQ(p.scale, c.scale) << c.asked << " on " << c.usable.w << "x" << c.usable.h;
    EXPECT_EQ(p.window.x, c.x) << c.asked << " on " << c.usable.w << "x" << c.usable.h;
    EXPECT_EQ(p.window.y, c.y) << c.asked << " on " << c.usable.w << "x" << c.usable.h;
    // The window is 640 wide per step of scale, not the form's 644. At scale 2 on 1280 x 1024 it
    // is 1280 x 960, and (1024 - 960) / 2 = 32 is the expected y.
    EXPECT_EQ(p.window.w, 640 * c.scale);
    EXPECT_EQ(p.window.h, 480 * c.scale);
  }
}

// Return and keypad Enter both type 13, and a letter types nothing (-1). Keypad 5 maps to no
// virtual key. Either F11 alone or Alt with Return toggles fullscreen.
TEST(Keys, KeyboardMapping) {
  EXPECT_EQ(gorimon::TypedCharOf(SDL_SCANCODE_RETURN), 13);
  EXPECT_EQ(gorimon::TypedCharOf(SDL_SCANCODE_KP_ENTER), 13);
  EXPECT_EQ(gorimon::TypedCharOf(SDL_SCANCODE_SPACE), 32);
  EXPECT_EQ(gorimon::TypedCharOf(SDL_SCANCODE_ESCAPE), 27);
  EXPECT_EQ(gorimon::TypedCharOf(SDL_SCANCODE_A), -1);
  EXPECT_EQ(gorimon::VirtualKeyOf(SDL_SCANCODE_KP_8), platform::kVkNumpad8);
  EXPECT_EQ(gorimon::VirtualKeyOf(SDL_SCANCODE_LEFT), platform::kVkLeft);
  EXPECT_EQ(gorimon::VirtualKeyOf(SDL_SCANCODE_KP_5), -1);
  EXPECT_TRUE(gorimon::IsFullscreenToggle(SDL_SCANCODE_F11, KMOD_NONE));
  EXPECT_TRUE(gorimon::IsFullscreenToggle(SDL_SCANCODE_RETURN, KMOD_LALT));
  EXPECT_FALSE(gorimon::IsFullscreenToggle(SDL_SCANCODE_RETURN, KMOD_NONE));
}

// SDL's buttons and stick as the standard layout that host/pad.h maps.
TEST(Gamepad, SdlEventsAsTheStandardLayout) {
  using gorimon::Pad;
  struct Press {
    SDL_GameControllerButton b;
    int standard;  // -1: no button the game uses
  } presses[] = {{SDL_CONTROLLER_BUTTON_A, Pad::kA},         {SDL_CONTROLLER_BUTTON_B, Pad::kB},
                 {SDL_CONTROLLER_BUTTON_X, Pad::kX},         {SDL_CONTROLLER_BUTTON_BACK, Pad::kBack},
                 {SDL_CONTROLLER_BUTTON_START, Pad::kStart}, {SDL_CONTROLLER_BUTTON_DPAD_LEFT, Pad::kLeft},
                 {SDL_CONTROLLER_BUTTON_DPAD_UP, Pad::kUp},  {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, -1}};
  gorimon::PadInput pad;
  for (const Press& p : presses) {
    // Pressing one button alone must set exactly its own bit in the standard layout, or no bit for
    // the left shoulder, and releasing it must clear the bits again.
    pad.button(p.b, true);
    EXPECT_EQ(pad.buttons(), p.standard < 0 ? 0u : uint32_t(1) << p.standard) << p.b;
    pad.button(p.b, false);
    EXPECT_EQ(pad.buttons(), 0u) << p.b;
  }
  // A pad as SDL reports it, through the same mapping as the page's.
  Pad game;
  platform::KeyState keys;
  // Start is left held from here on. Through the same Pad the page uses, it comes out as Enter
  // (13).
  pad.button(SDL_CONTROLLER_BUTTON_START, true);
  EXPECT_EQ(game.update(pad.buttons(), pad.x(), pad.y()), std::vector<int>{13});
  struct Tilt {
    SDL_GameControllerAxis axis;
    int value, vk;
    bool held;
  } tilts[] = {{SDL_CONTROLLER_AXIS_LEFTX, -32768, platform::kVkLeft, true},
               {SDL_CONTROLLER_AXIS_LEFTX, -12000, platform::kVkLeft, false},  // the dead zone's edge
               {SDL_CONTROLLER_AXIS_LEFTX, 20000, platform::kVkRight, true},
               {SDL_CONTROLLER_AXIS_LEFTY, 32767, platform::kVkDown, true},
               {SDL_CONTROLLER_AXIS_LEFTY, -20000, platform::kVkUp, true},
               {SDL_CONTROLLER_AXIS_RIGHTX, -32768, platform::kVkLeft, false}};  // the right stick walks nowhere
  // Stick values persist between rows, since each row moves one axis and the other axis keeps its
  // last value. Only the listed key is checked each time.
  for (const Tilt& t : tilts) {
    pad.axis(t.axis, t.value);
    // Each tilt is fed through update and then apply, so keys reflects the latest stick position.
    // At -12000 Left is not yet held, which marks the dead zone's edge.
    game.update(pad.buttons(), pad.x(), pad.y());
    game.apply(keys);
    EXPECT_EQ(keys.held(t.vk), t.held) << t.axis << " " << t.value;
  }
  // After reset, no button is reported and the stick reads as centred.
  pad.reset();
  EXPECT_EQ(pad.buttons(), 0u);
  EXPECT_EQ(pad.x(), 0.0);
}
