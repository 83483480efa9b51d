// The screens and what moves between them: timings of the title, intro and
// tutorial, the three keys in every state, pause and resume, focus loss.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support.h"

using gorimon::TForm1;
using gorimon::test::Game;

namespace {

// The three keys every state is tried with in KeysInEveryState.
constexpr int kEnter = platform::kKeyEnter, kSpace = platform::kKeySpace, kEsc = platform::kKeyEsc;

// Ends the current day's play with a cook on the old man.
void CatchHim(Game& g) {
  // Puts cook 0 on the player's own cell, then runs 64 ms of the virtual clock so a play tick sees
  // the touch; callers then expect phase 500 and the game-over banner.
  TForm1& f = g.form();
  f.cookX[0] = f.playerX;
  f.cookY[0] = f.playerY;
  g.runTo(g.session.now() + 64);
}

bool SamePicture(const platform::Surface& a, const platform::Surface& b) {
  // Compares the whole 640 x 480 view and stops at the first pixel that differs; both surfaces
  // must be at least that large.
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x)
      if (a.pixel(x, y) != b.pixel(x, y)) return false;
  return true;
}

}  // namespace

// The one place the title's length is spelled out; elsewhere tests wait for
// the menu to take keys.
TEST(Screens, TitleTimeline) {
  Game g;
  TForm1& f = g.form();
  // During the title walk the phase counts one per 100 ms, so 2600 ms gives phase 26.
  g.runTo(2600);
  EXPECT_EQ(f.phase, 26);
  EXPECT_EQ(f.playerY, 38);
  // At 3200 ms (phase 32) the walk's Timer4 stops and Timer3 takes over for the banners.
  g.runTo(3200);
  EXPECT_EQ(f.phase, 32);
  EXPECT_FALSE(f.Timer4.enabled());
  EXPECT_TRUE(f.Timer3.enabled());
  // A banner runs 74 steps of 20 ms, 1480 ms; the first ends at 4680 ms, when the second has just
  // begun.
  g.runTo(3200 + 74 * 20);
  EXPECT_EQ(f.phase, 33);  // first banner done, second running
  EXPECT_EQ(f.bannerStep, 1);
  // Two banners from 3200 ms end at 3200 + 2 * 1480 = 6160; the menu takes keys from that
  // millisecond and not one earlier.
  g.runTo(6159);
  EXPECT_EQ(f.menuKeysOn, 0);
  g.runTo(6160);
  EXPECT_EQ(f.menuKeysOn, 1);
  EXPECT_FALSE(f.Timer3.enabled() || f.Timer4.enabled());
  EXPECT_EQ(f.bannerStep, 75);
}

TEST(Screens, IntroThenPlay) {
  Game g;
  TForm1& f = g.form();
  const int64_t menu = g.toMenu();
  // Enter in the menu starts day 1's intro within the key handler itself, with menu keys off and
  // cue 3.wav.
  g.session.key(kEnter);
  EXPECT_EQ(f.phase, 40);
  EXPECT_EQ(f.day, 1);
  EXPECT_EQ(f.menuKeysOn, 0);
  EXPECT_EQ(g.sound.played.back(), "3.wav");
  // The intro counts one phase per 100 ms, so it stands at 79 after 3900 ms; the tick at 4000 ms
  // starts play (phase 100) and hands the clock from Timer4 to Timer1.
  g.runTo(menu + 3900);
  EXPECT_EQ(f.phase, 79);
  g.runTo(menu + 4000);
  EXPECT_EQ(f.phase, 100);
  EXPECT_TRUE(f.Timer1.enabled());
  EXPECT_FALSE(f.Timer4.enabled());
  EXPECT_EQ(f.ordersLeft, 3);
}

TEST(Screens, TutorialLoopsUntilEnter) {
  Game g;
  TForm1& f = g.form();
  const int64_t menu = g.toMenu();
  // Space starts the tutorial at phase 1000 with Timer4 slowed to 160 ms a step, so the phase
  // reads 1000 plus elapsed ms / 160.
  g.session.key(kSpace);
  EXPECT_EQ(f.phase, 1000);
  EXPECT_EQ(f.Timer4.interval(), 160);
  g.runTo(menu + 160 * 416);
  EXPECT_EQ(f.phase, 1416);
  EXPECT_EQ(f.playerX, 34);
  EXPECT_EQ(f.playerY, 26);
  g.runTo(menu + 160 * 499);
  EXPECT_EQ(f.phase, 1499);
  // Step 500 wraps to phase 1000 and redraws, putting the player back at the top (y 9).
  g.runTo(menu + 160 * 500);
  EXPECT_EQ(f.phase, 1000);  // drawn anew
  EXPECT_EQ(f.playerY, 9);
  EXPECT_TRUE(f.Timer4.enabled());
  g.session.key(kSpace);  // nothing
  EXPECT_EQ(f.phase, 1000);
  g.runTo(g.session.now() + 160 * 30);
  // Enter, even mid-tutorial, starts day 1's intro and puts Timer4 back to 100 ms.
  g.session.key(kEnter);
  EXPECT_EQ(f.phase, 40);
  EXPECT_EQ(f.Timer4.interval(), 100);
  EXPECT_EQ(f.day, 1);
  EXPECT_EQ(f.queueSize, 3);
}

TEST(Screens, KeysInEveryState) {
  // Each state is reached from start-up; the key's effect is read off the
  // phase, the pause flag and the day.
  struct State {
    const char* name;
    std::function<void(Game&)> reach;
  };
  // Each reach lambda runs on a fresh Game; the 840 ms waits put the tutorial and intro well past
  // their first step.
  const State states[] = {
      {"title walk", [](Game& g) { g.runTo(1000); }},
      {"title banner", [](Game& g) { g.runTo(4000); }},
      {"title menu", [](Game& g) { g.toMenu(); }},
      {"tutorial",
       [](Game& g) {
         g.toMenu();
         g.session.key(kSpace);
         g.runTo(g.session.now() + 840);
       }},
      {"day intro",
       [](Game& g) {
         g.toMenu();
         g.session.key(kEnter);
         g.runTo(g.session.now() + 840);
       }},
      {"play", [](Game& g) { g.startPlay(); }},
      {"pause",
       [](Game& g) {
         g.startPlay();
         g.session.key(kEsc);
       }},
      {"game-over banner",
       [](Game& g) {
         g.startPlay();
         CatchHim(g);
       }},
      {"game-over menu",
       [](Game& g) {
         g.startPlay();
         CatchHim(g);
         // 74 * 20 ms lets the game-over banner finish, so the menu takes keys.
         g.runTo(g.session.now() + 74 * 20);
       }},
  };
  // What each key leads to: "" = nothing changes.
  struct Expect {
    // One row per entry of states, in the same order; the arrays are matched by index, so a new
    // state needs a row here too.
    const char *enter, *space, *esc;
  } expect[] = {
      {"", "", ""},       {"", "", ""},      {"intro", "tutorial", ""},
      {"intro", "", ""},  {"", "", "pause"}, {"", "", "pause"},
      {"", "", "resume"}, {"", "", ""},      {"intro", "tutorial", ""},
  };
  for (size_t i = 0; i < std::size(states); ++i) {
    const int keys[] = {kEnter, kSpace, kEsc};
    const char* wants[] = {expect[i].enter, expect[i].space, expect[i].esc};
    for (int k = 0; k < 3; ++k) {
      // A fresh game for each key, so one key's effect cannot carry into the next.
      Game g;
      states[i].reach(g);
      TForm1& f = g.form();
      int phase = f.phase, paused = f.paused, day = f.day;
      g.session.key(static_cast<uint8_t>(keys[k]));
      std::string got;
      // A change counts only when the key moved into that state; Enter pressed during the intro
      // leaves phase 40 and reads as nothing.
      if (f.phase == 40 && phase != 40) got = "intro";
      if (f.phase == 1000 && phase != 1000) got = "tutorial";
      if (f.paused == 1 && paused == 0) got = "pause";
      if (f.paused == 0 && paused == 1) got = "resume";
      // With no transition, the key must have left both phase and day untouched.
      if (got.empty()) {
        EXPECT_EQ(f.phase, phase) << states[i].name << " key " << keys[k];
        EXPECT_EQ(f.day, day) << states[i].name << " key " << keys[k];
      }
      EXPECT_EQ(got, wants[k]) << states[i].name << " key " << keys[k];
    }
  }
}

TEST(Screens, PauseRestoresEveryPixel) {
  for (bool inPlay : {false, true}) {
    Game g;
    TForm1& f = g.form();
    const int64_t menu = g.toMenu();
    g.session.key(kEnter);
    // 4000 + 640 ms is into play; 200 ms is still inside the intro.
    g.runTo(menu + (inPlay ? 4000 + 640 : 200));
    platform::Surface before = g.session.view();
    int phase = f.phase;
    g.session.key(kEsc);
    EXPECT_EQ(f.paused, 1);
    // The pause screen must draw over the picture, or the final comparison would prove nothing.
    EXPECT_FALSE(SamePicture(before, g.session.view()));
    g.runTo(g.session.now() + 3000);  // frozen
    EXPECT_EQ(f.phase, phase);
    g.session.key(kEsc);
    EXPECT_EQ(f.paused, 0);
    EXPECT_TRUE(SamePicture(before, g.session.view())) << (inPlay ? "play" : "intro");
    EXPECT_TRUE(inPlay ? f.Timer1.enabled() : f.Timer4.enabled());
  }
}

TEST(Screens, FocusLossPausesOnlyIntroAndPlay) {
  struct Case {
    const char* name;
    int64_t after;  // ms after start-up, or after the key in the menu
    bool enter, space;
    bool pauses;
  } cases[] = {
      {"title", 3000, false, false, false}, {"banner", 4500, false, false, false},  {"intro", 1000, true, false, true},
      {"play", 5000, true, false, true},    {"tutorial", 3000, false, true, false},
  };
  for (const Case& c : cases) {
    Game g;
    TForm1& f = g.form();
    // For the intro, play and tutorial cases, after counts from the menu, so toMenu's time is
    // added before the key is sent.
    int64_t until = c.after;
    if (c.enter || c.space) {
      until += g.toMenu();
      g.session.key(c.enter ? kEnter : kSpace);
    }
    // Focus goes 600 ms before the check, so ticks of the state run without it.
    g.runTo(until - 600);
    g.session.setFocus(false);
    g.runTo(until);
    EXPECT_EQ(f.paused, c.pauses ? 1 : 0) << c.name;
    g.session.setFocus(true);  // coming back resumes nothing
    g.runTo(until + 600);
    EXPECT_EQ(f.paused, c.pauses ? 1 : 0) << c.name;
  }
}

TEST(Screens, InactiveTickFinishesItsStepThenPauses) {
  {  // An intro tick draws its customer, then pauses over it.
    Game g;
    TForm1& f = g.form();
    const int64_t menu = g.toMenu();
    g.session.key(kEnter);
    // Focus goes before the first intro tick; that tick still draws customer 1 (phase 41) and only
    // then pauses.
    g.session.setFocus(false);
    g.runTo(menu + 100);
    EXPECT_EQ(f.phase, 41);
    EXPECT_EQ(f.paused, 1);
    // Customer 1 stands at x 456..487, y 240; the backup holds him.
    EXPECT_NE(f.Image4.canvas.pixel(470, 255), 0xFFA020u);
  }
  {  // The intro's last tick starts play, which is paused at once.
    Game g;
    TForm1& f = g.form();
    const int64_t menu = g.toMenu();
    g.session.key(kEnter);
    g.runTo(menu + 3900);
    // Focus goes during the intro's last 100 ms; the tick at 4000 ms starts play and pauses it in
    // the same step, so no timer runs until Esc.
    g.session.setFocus(false);
    g.runTo(menu + 4000);
    EXPECT_EQ(f.phase, 100);
    EXPECT_EQ(f.paused, 1);
    EXPECT_FALSE(f.Timer1.enabled() || f.Timer4.enabled());
    g.session.setFocus(true);
    g.session.key(kEsc);
    EXPECT_EQ(f.paused, 0);
    EXPECT_TRUE(f.Timer1.enabled());
    EXPECT_FALSE(f.Timer4.enabled());
  }
  {  // A tick that ends play shows its banner, unpaused.
    Game g;
    TForm1& f = g.form();
    g.startPlay();
    // Without focus, the tick that catches the player still ends the game; the banner is not
    // paused, and Timer3 runs it.
    g.session.setFocus(false);
    CatchHim(g);
    EXPECT_EQ(f.phase, 500);
    EXPECT_EQ(f.paused, 0);
    EXPECT_TRUE(f.Timer3.enabled());
  }
}

TEST(Screens, GameOverResetsTheGameButNotTheHighScore) {
  Game g;
  TForm1& f = g.form();
  g.startPlay();
  // A score of 70 is shown before the catch; after the reset, score returns to 0 while highScore
  // keeps 70.
  f.score = 70;
  f.ShowScore();
  CatchHim(g);
  EXPECT_EQ(f.phase, 500);
  EXPECT_EQ(g.sound.played.back(), "5.wav");
  // After the 1480 ms banner, day and queue size are back to their start values and the menu takes
  // keys.
  g.runTo(g.session.now() + 74 * 20);
  EXPECT_EQ(f.menuKeysOn, 1);
  EXPECT_EQ(f.day, 0);
  EXPECT_EQ(f.queueSize, 3);
  EXPECT_EQ(f.score, 0);
  EXPECT_EQ(f.highScore, 70);
  g.session.key(kEnter);
  EXPECT_EQ(f.day, 1);
  g.runTo(g.session.now() + 4000);
  EXPECT_EQ(f.phase, 100);
  EXPECT_EQ(f.ordersLeft, 3);
  EXPECT_EQ(f.score, 0);
  EXPECT_EQ(f.highScore, 70);
}

TEST(Screens, ClearedDayLeadsToTheNextIntro) {
  Game g;
  TForm1& f = g.form();
  g.startPlay();
  f.outcome = 2;  // as if the last customer had just been served
  // Both cooks go to the floor's far corners, (2, 2) and (70, 38); the next 64 ms tick then takes
  // the cleared-day path, phase 200 with cue 4.wav.
  f.cookX[0] = f.cookY[0] = 2;
  f.cookX[1] = 70;
  f.cookY[1] = 38;
  g.runTo(g.session.now() + 64);
  ASSERT_EQ(f.phase, 200);
  EXPECT_EQ(g.sound.played.back(), "4.wav");
  // When the clear banner ends, day 2's intro starts at once; after its 4000 ms, day 2 asks for
  // two toppings an order and as many orders as the queue holds.
  g.runTo(g.session.now() + 74 * 20);
  EXPECT_EQ(f.phase, 40);
  EXPECT_EQ(f.day, 2);
  g.runTo(g.session.now() + 4000);
  EXPECT_EQ(f.toppingsPerOrder, 2);
  EXPECT_EQ(f.ordersLeft, f.queueSize);
}

TEST(Screens, TutorialWalksItsPath) {
  Game g;
  TForm1& f = g.form();
  g.toMenu();
  g.session.key(kSpace);
  const int64_t start = g.session.now();
  struct Stop {
    int phase, x, y;
  } stops[] = {{1059, 34, 9},  {1070, 34, 20}, {1169, 34, 20}, {1173, 34, 24}, {1265, 34, 26},
               {1291, 8, 26},  {1300, 8, 35},  {1305, 8, 30},  {1321, 24, 30}, {1326, 24, 35},
               {1331, 24, 30}, {1371, 64, 30}, {1376, 64, 35}, {1385, 64, 26}, {1415, 34, 26}};
  for (const Stop& s : stops) {
    // Step 1059 is 59 * 160 ms after Space; ASSERT ends the walk at the first wrong phase, so
    // later positions are not read out of step.
    g.runTo(start + 160 * (s.phase - 1000));
    ASSERT_EQ(f.phase, s.phase);
    EXPECT_EQ(f.playerX, s.x) << s.phase;
    EXPECT_EQ(f.playerY, s.y) << s.phase;
  }
  // He walked off the miso, chashu and ramen pictures (erased) and left the
  // other five; the first of those, butter, still stands at (144, 296).
  const platform::Surface& s = f.Image1.canvas;
  // x 80 is one of the erased squares; its centre must show the erased colour.
  EXPECT_EQ(s.pixel(80 + 16, 296 + 16), 0x80FF00u);
  // Butter must still match its source sprite, column 3 of Image2's top row.
  EXPECT_EQ(s.pixel(144 + 16, 296 + 16), f.Image2.canvas.pixel(3 * 32 + 16, 16));
}

TEST(Screens, IntroQueueFormsOneCustomerATick) {
  Game g;
  TForm1& f = g.form();
  g.toMenu();
  g.session.key(kEnter);
  const int64_t start = g.session.now();
  // One 100 ms tick per customer: customer k stands at x = 488 - 32k (456, 424, 392). With a queue
  // of 3, the picture index runs 2, 1, 0. Every 5th column and 7th row is checked against row 32
  // of Image2.
  for (int k = 1; k <= 3; ++k) {
    g.runTo(start + 100 * k);
    int picture = (f.queueSize - k) % 4;  // from the door: 2, 1, 0
    for (int j = 0; j < 32; j += 7)
      for (int i = 0; i < 32; i += 5)
        ASSERT_EQ(f.Image1.canvas.pixel(488 - 32 * k + i, 240 + j), f.Image2.canvas.pixel(32 * picture + i, 32 + j))
            << "customer " << k;
  }
  // The view after the third customer must still be the same at 3900 ms, the last intro step
  // before play.
  platform::Surface after3 = g.session.view();
  g.runTo(start + 3900);
  EXPECT_TRUE(SamePicture(after3, g.session.view()));  // nothing more until play
}
