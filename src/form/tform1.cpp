// Construction of the main window, the one-time set-up, sound cues and the
// routing of the four timers.
#include "form/tform1.h"

#include <cstring>

#include "form/sheets.h"
#include "state/text_sizes.h"

namespace gorimon {

WindowPos CentreWindow(int screenWidth, int screenHeight, int windowWidth, int windowHeight) {
  // For example, a 1366 x 768 screen and a 644 x 480 window give 683 - 322 = 361 and 384 - 240 =
  // 144; a window larger than the screen gives negative values.
  return {screenWidth / 2 - windowWidth / 2, screenHeight / 2 - windowHeight / 2};
}

// Timer references are bound to scheduler slots 0..3 before anything else. The handlers set below
// capture `this`, so the scheduler calls straight into this object.
TForm1::TForm1(const platform::Services& services, Language language, int savedHighScore)
    : Timer1(services.scheduler.timer(0)),
      Timer2(services.scheduler.timer(1)),
      Timer3(services.scheduler.timer(2)),
      Timer4(services.scheduler.timer(3)),
      services_(services),
      language_(language) {
  highScore = savedHighScore;
  // What the window's stored description gives before InitGame runs.
  Caption = TextUtf8(kGameName, language_);
  Left = 193;
  Top = 142;
  Width = 546;
  Height = 428;
  KeyPreview = true;
  Image2.canvas = LoadSheetA();
  Image3.canvas = LoadSheetB();
  Label1.Left = 232;
  Label1.Top = 160;
  Label1.Caption = Text(kOrderUp);
  Label1.PixelHeight = text_size::kLabelPixels;
  Label1.TextColour = 0x000000;
  // Interval 1 and stopped only for now; InitGame sets the play interval of 64.
  Timer1.setInterval(1);
  Timer1.stop();
  services.scheduler.setHandler(0, [this] { Timer1Timer(); });
  services.scheduler.setHandler(1, [this] { Timer2Timer(); });
  services.scheduler.setHandler(2, [this] { Timer3Timer(); });
  services.scheduler.setHandler(3, [this] { Timer4Timer(); });

  // The random source starts at 1 and drops its first value: the game's
  // first number is always 130.
  random_.reseed(1);
  random_.next();

  // InitGame replaces the size and position set above with a 644 x 480 window centred on the
  // screen, and stops every timer before the title starts.
  InitGame();
  ShowTitle();
}

void TForm1::InitGame() {
  Width = 644;
  Height = 480;
  WindowPos pos = CentreWindow(services_.screenWidth, services_.screenHeight, Width, Height);
  Left = pos.left;
  Top = pos.top;
  KeyPreview = false;
  Timer1.setInterval(64);
  Timer2.setInterval(800);
  Timer3.setInterval(20);
  Timer1.stop();
  Timer2.stop();
  Timer3.stop();
  Timer4.stop();
  Image1.Top = 0;
  Image1.Left = 0;
  Image1.Width = Width;
  Image1.Height = Height;
  Image2.Visible = false;
  Image3.Visible = false;
  Image4.Top = 0;
  Image4.Left = 0;
  Image4.Width = Width;
  Image4.Height = Height;
  Image4.Visible = false;
  Label1.Visible = false;
  canvasBold = true;
  // The surfaces are made only after Width and Height are set, so both are 644 x 480.
  Image1.canvas = platform::Surface(Image1.Width, Image1.Height);
  Image4.canvas = platform::Surface(Image4.Width, Image4.Height);
  // Each game gets a fresh copy of the floor template in its own buffer, row by row.
  for (int r = 0; r < kTemplateRows; ++r)
    std::memcpy(&floorTemplate[static_cast<size_t>(r * kTemplateColumns)], kFloorTemplate[r], kTemplateColumns);
  for (int i = 0; i < kTextCount; ++i) texts[static_cast<size_t>(i)] = Text(i);
  for (int i = 0; i < kSpriteRectCount; ++i) spriteRects[static_cast<size_t>(i)] = kSpriteRects[i];
  menuKeysOn = 0;
}

void TForm1::PlayCue(uint32_t cue) {
  static const char* const kFiles[] = {"2.wav", "3.wav", "4.wav", "5.wav", "6.wav"};
  // Cues 2 to 6 play 2.wav to 6.wav; any other cue is silent.
  if (cue >= 2 && cue <= 6) services_.sound.play(kFiles[cue - 2]);
}

bool TForm1::KeyHeld(int vk) const { return services_.keys.held(vk); }

platform::Font& TForm1::FontFor(const std::string& text) {
  // The Latin face is chosen only when the host provides one, `canvasJapanese` is clear, and
  // InLatinFace accepts the text; otherwise the Japanese font is used.
  if (!services_.latinFont || canvasJapanese || !InLatinFace(language_, text)) return services_.font;
  return *services_.latinFont;
}

}  // namespace gorimon
