// Pause and resume. Esc pauses during a day's intro and play; a window that
// lost its focus pauses at the end of the tick it was in, once that tick has
// finished its whole step. The picture underneath waits in Image4.
#include "form/tform1.h"
#include "screens/lines.h"

namespace gorimon {

namespace {

constexpr MenuLine kPauseTexts[] = {
    {kPauseTitle, 183, 103, 0x0000AA, text_size::kPauseTitle},
    {kPauseTitle, 180, 100, 0x0000FF, text_size::kPauseTitle},
    {kPauseHint, 163, 223, 0x0000AA, text_size::kPauseHint},
    {kPauseHint, 160, 220, 0x0000FF, text_size::kPauseHint},
};

}  // namespace

void TForm1::PauseGame() {
  if (paused != 0) return;
  if (!(InIntro(phase) || phase == kPhasePlay)) return;
  paused = 1;
  Timer1.stop();
  Timer4.stop();
  Image4.canvas.blit(Image1.canvas, {0, 0, kViewWidth, kViewHeight}, {0, 0, kViewWidth, kViewHeight},
                     platform::Rop::Copy);
  DrawLines(*this, kPauseTexts);
}

void TForm1::ResumeGame() {
  paused = 0;
  Image1.canvas.blit(Image4.canvas, {0, 0, kViewWidth, kViewHeight}, {0, 0, kViewWidth, kViewHeight},
                     platform::Rop::Copy);
  if (phase == kPhasePlay)
    Timer1.start();
  else
    Timer4.start();
}

void TForm1::PauseAtEndOfTick() {
  if (!Active) PauseGame();
}

}  // namespace gorimon
