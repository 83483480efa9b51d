// The sequence counter `phase` and what moves it: typed keys, the sequence
// timer and the end of a zoom banner (state/codes.h names the phases).
#include "form/tform1.h"
#include "screens/lines.h"

namespace gorimon {

namespace {

// Shadow first, then the face one pixel away.
constexpr MenuLine kTitleMenu[] = {
    {kMenuSpace, 30, 380, 0x990099, text_size::kTitleMenu},  {kMenuSpace, 29, 379, 0xCC00CC, text_size::kTitleMenu},
    {kMenuEnter, 390, 380, 0x006099, text_size::kTitleMenu}, {kMenuEnter, 391, 379, 0x0088CC, text_size::kTitleMenu},
    {kVersion, 520, 221, 0x306600, text_size::kVersion},     {kVersion, 521, 220, 0x44AA00, text_size::kVersion},
    {kPlatforms, 380, 285, 0xAAAAAA, text_size::kPlatforms}, {kPlatforms, 381, 284, 0xFFFFFF, text_size::kPlatforms},
    {kLogoName, 37, 301, 0x306600, text_size::kLogoName},  // the logo's name in words; empty in Japanese
    {kLogoName, 36, 300, 0x44AA00, text_size::kLogoName},
};

constexpr MenuLine kGameOverMenu[] = {
    {kMenuSpace, 40, 276, 0x880088, text_size::kGameOverMenu},
    {kMenuSpace, 39, 275, 0xEE00EE, text_size::kGameOverMenu},
    {kMenuEnter, 325, 276, 0x005588, text_size::kGameOverMenu},
    {kMenuEnter, 326, 275, 0x0099EE, text_size::kGameOverMenu},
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
