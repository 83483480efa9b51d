// The sequence counter `phase` and what moves it: typed keys, the sequence
// timer and the end of a zoom banner (state/codes.h names the phases).
#include "form/tform1.h"
#include "screens/lines.h"

namespace gorimon {

namespace {

// Shadow first, then the face one pixel away.
constexpr MenuLine kTitleMenu[] = {
    {kMenuSpace, 30, 380, 0x990099, 16},  {kMenuSpace, 29, 379, 0xCC00CC, 16},
    {kMenuEnter, 390, 380, 0x006099, 16}, {kMenuEnter, 391, 379, 0x0088CC, 16},
    {kVersion, 520, 221, 0x306600, 21},   {kVersion, 521, 220, 0x44AA00, 21},
    {kPlatforms, 380, 285, 0xAAAAAA, 12}, {kPlatforms, 381, 284, 0xFFFFFF, 12},
    {kLogoName, 37, 301, 0x306600, 16},  // the logo's name in words; empty in Japanese
    {kLogoName, 36, 300, 0x44AA00, 16},
};

constexpr MenuLine kGameOverMenu[] = {
    {kMenuSpace, 40, 276, 0x880088, 19},
    {kMenuSpace, 39, 275, 0xEE00EE, 19},
    {kMenuEnter, 325, 276, 0x005588, 19},
    {kMenuEnter, 326, 275, 0x0099EE, 19},
};

}  // namespace

void TForm1::Neryoku(uint8_t key) {
  if (menuKeysOn == 1) {
    if (key == platform::kKeyEnter) {
      menuKeysOn = 0;
      ShowDayIntro();
    }
    if (key == platform::kKeySpace && !InTutorial(phase)) ShowTutorial();
  }
  if (key == platform::kKeyEsc) {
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
  if (InIntro(phase))
    IntroTick();
  else if (InTitle(phase))
    TitleTick();
  else if (InTutorial(phase))
    TutorialTick();
}

void TForm1::FinishBanner() {
  if (phase == kPhaseTitleMenu) {
    DrawLines(*this, kTitleMenu);
    menuKeysOn = 1;
  }
  if (phase == kPhaseTitleBanner) {
    phase = kPhaseTitleMenu;
    StartBanner(300, 290, 0xA0FF00, Text(kLogoSecond));
  }
  if (phase == kPhaseClear) ShowDayIntro();
  if (phase == kPhaseGameOver) {
    DrawLines(*this, kGameOverMenu);
    day = 0;
    queueSize = 3;
    score = 0;
    menuKeysOn = 1;
  }
}

}  // namespace gorimon
