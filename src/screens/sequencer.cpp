// The sequence counter `phase` and what moves it: typed keys, the sequence
// timer, the end of a zoom banner, and pause and resume.
//   0..33 title, 40..80 day intro, 100 play, 200 clear banner,
//   500 game-over banner and menu, 1000..1500 tutorial.
#include "form/tform1.h"
#include "screens/lines.h"

namespace gorimon {

namespace {

constexpr uint8_t kEnter = 13, kSpace = 32, kEsc = 27;

// Shadow first, then the face one pixel away.
constexpr MenuLine kTitleMenu[] = {
    {"[SPACE] 説明をみる", 30, 380, 0x990099, 16},
    {"[SPACE] 説明をみる", 29, 379, 0xCC00CC, 16},
    {"[ENTER] ゲームを始める", 390, 380, 0x006099, 16},
    {"[ENTER] ゲームを始める", 391, 379, 0x0088CC, 16},
    {"ver 1.1", 520, 221, 0x306600, 21},
    {"ver 1.1", 521, 220, 0x44AA00, 21},
    {"Windows 95/98/ME/XP対応", 380, 285, 0xAAAAAA, 12},
    {"Windows 95/98/ME/XP対応", 381, 284, 0xFFFFFF, 12},
};

constexpr MenuLine kGameOverMenu[] = {
    {"[SPACE] 説明をみる", 40, 276, 0x880088, 19},
    {"[SPACE] 説明をみる", 39, 275, 0xEE00EE, 19},
    {"[ENTER] ゲームを始める", 325, 276, 0x005588, 19},
    {"[ENTER] ゲームを始める", 326, 275, 0x0099EE, 19},
};

}  // namespace

void TForm1::Neryoku(uint8_t key) {
  if (menuKeysOn == 1) {
    if (key == kEnter) {
      menuKeysOn = 0;
      ShowDayIntro();
    }
    if (key == kSpace && phase < 1000) ShowTutorial();
  }
  if (key == kEsc) {
    if (paused == 1)
      ResumeGame();
    else if (paused == 0)
      PauseGame();
  }
}

void TForm1::Timer4Timer() {
  RunSequence();
  PauseAtEndOfTick();
}

void TForm1::RunSequence() {
  ++phase;
  if (phase >= 40 && phase <= 80)
    IntroTick();
  else if (phase >= 0 && phase <= 33)
    TitleTick();
  else if (phase >= 1000)
    TutorialTick();
}

void TForm1::FinishBanner() {
  if (phase == 33) {
    DrawLines(*this, kTitleMenu);
    menuKeysOn = 1;
  }
  if (phase == 32) {
    phase = 33;
    StartBanner(300, 290, 0xA0FF00, Sj("ラーメン屋"));
  }
  if (phase == 200) ShowDayIntro();
  if (phase == 500) {
    DrawLines(*this, kGameOverMenu);
    day = 0;
    queueSize = 3;
    score = 0;
    menuKeysOn = 1;
  }
}

}  // namespace gorimon
