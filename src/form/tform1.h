// The main window, TForm1: it owns every piece of game state (GameState) and
// has one method per operation of the game, defined in the folder of the
// subsystem it belongs to (floor/, play/, gfx/, screens/; set-up in form/).
//
// A note for the newcomer.
//
// Nothing happens but in answer to a timer tick or a typed key; handlers run
// one at a time, each to its end. The four timers:
//   Timer1   64 ms  play: the old man, then the cooks (Timer1Timer)
//   Timer2  800 ms  hides the "一丁あがり" label once, after an order is served
//   Timer3   20 ms  the zoom banner, one size a tick (gfx/banner.cpp)
//   Timer4  the sequence timer: 100 ms on the title and day intro, 160 ms in
//           the tutorial; each tick adds one to `phase` (screens/sequencer.cpp)
//
// `phase` says where the game is; state/codes.h names its values: the title
// (kPhaseTitle..kPhaseTitleMenu, the menu opening at the end of the second
// banner), the day intro (kPhaseIntroFirst..kPhaseIntroLast), kPhasePlay,
// kPhaseClear and kPhaseGameOver (a banner, then the next day or the menu),
// and the tutorial (kPhaseTutorial..kPhaseTutorialEnd).
//
// The end-of-tick pause rule: a window that loses its focus is not paused at
// once. The tick running at the time finishes its whole step (a touch still
// ends the game, a served queue still clears the day), and only then does
// PauseAtEndOfTick pause, in the day intro and in play only. Esc pauses and
// resumes directly; only Esc resumes.
//
// The components:
//   Image1  the display surface, 644 x 480; the window shows its left 640
//   Image2  sprite sheet A: floor tiles, items, customers, the shop
//   Image3  sprite sheet B: the owner and two cooks seen from above, and their mask
//   Image4  the picture under the PAUSE notice, put back on resume
//   Label1  "一丁あがり", floating over the display, never drawn into it
//   Neryoku the typed-key handler: Enter, Space, Esc
//
// Sj turns a UTF-8 string literal into code page 932 bytes, once: it caches by
// the literal's address, so it may only be given string literals (a pointer to
// a buffer that changes would keep returning its first conversion).
//
// Texts: every text the game draws is a row of the table in state/texts.cpp,
// one column per language; Text(id) gives it in the language the host chose
// (Japanese unless told otherwise), and FontFor picks its face.
#pragma once

#include <cstdint>
#include <string>

#include "platform/form.h"
#include "state/codes.h"
#include "state/game_state.h"
#include "state/texts.h"

namespace gorimon {

constexpr const char* kCaptionUtf8 = "ごりもんのラーメン屋";
constexpr int kViewWidth = 640;  // what the window shows
constexpr int kViewHeight = 480;

// Outer window position that centres a w x h window on a screen, each half
// truncated before the subtraction, no clamping.
struct WindowPos {
  int left, top;
};
WindowPos CentreWindow(int screenWidth, int screenHeight, int windowWidth, int windowHeight);

class TForm1 : public platform::Form, public GameState {
 public:
  // The language is the host's choice, made once: the title is drawn in it
  // as the window is built. `savedHighScore`: the best score of earlier runs,
  // kept by the window host; replay mode always starts from 0.
  explicit TForm1(const platform::Services& services, Language language = Language::Japanese, int savedHighScore = 0);
  TForm1(const TForm1&) = delete;
  TForm1& operator=(const TForm1&) = delete;

  // Components.
  platform::Image Image1, Image2, Image3, Image4;
  platform::Label Label1;
  platform::Timer& Timer1;
  platform::Timer& Timer2;
  platform::Timer& Timer3;
  platform::Timer& Timer4;

  // The display surface's text style: bold unless ShowOrder says otherwise.
  bool canvasBold = false;
  // Set while ShowScore draws: the score boxes keep the Japanese face in
  // every language (their words are English already; the Latin face's taller
  // cell box would cover the floor's top row).
  bool canvasJapanese = false;

  // Event handlers.
  void Timer1Timer();
  void Timer2Timer();
  void Timer3Timer();
  void Timer4Timer();
  void Neryoku(uint8_t key);

  // form/
  void InitGame();
  void PlayCue(uint32_t cue);
  int Rand15() { return random_.next(); }
  uint32_t randomState() const { return random_.state(); }
  platform::Font& font() { return services_.font; }
  // The face a text is drawn in (InLatinFace); every text keeps the
  // Japanese face while `canvasJapanese` is set.
  platform::Font& FontFor(const std::string& text);
  Language language() const { return language_; }
  // Text `id` in the player's language, as code page 932 bytes.
  const std::string& Text(int id) { return Sj(TextUtf8(id, language_)); }
  // A UTF-8 string literal as code page 932 bytes, converted once per
  // literal: string literals only (see the note at the top).
  const std::string& Sj(const char* utf8) { return services_.font.encodeLiteral(utf8); }

  // floor/
  void BuildFloor();
  bool HitsWall(int x, int y) const;
  bool IsOccupied(int x, int y) const;
  void PlaceItem(int picture);
  void RemoveItem(int x, int y);
  void RestoreFloor(int x, int y);

  // play/
  void StartDay();
  void MakeOrder();
  static int BitOf(int n) { return 1 << n; }
  void MovePlayer();
  bool KeyHeld(int vk) const;
  static int FacingOf(int dx, int dy);
  static int SignOf(int v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }
  void CheckPickup(int x, int y);
  void GameOver();
  void DayClear();
  void MoveCooks();
  void CookLookout(int cook);

  // gfx/
  void DrawTile(int x, int y, int tile);
  void DrawItemImage(int x, int y, int picture);
  void DrawGuestImage(int x, int y, int picture);
  void DrawFace(int x, int y, int facing, int frame, int character);
  void DrawBigFace(int x, int y, int facing, int frame, int character);
  void DrawText(int x, int y, int size, platform::Colour colour, const std::string& text);
  void DrawTextBox(int x, int y, int size, platform::Colour textColour, platform::Colour boxColour,
                   const std::string& text);
  void DrawBalloon(int tipX, int tipY, int width);
  void ShowOrder(int orderBits);
  void ShowScore();
  void ShowQueue(int count);
  void DrawBurst(int centreX, int centreY);
  void StartBanner(int x, int y, platform::Colour colour, const std::string& text);

  // screens/
  void RunSequence();
  void FinishBanner();
  void PauseGame();
  void ResumeGame();
  void ShowTitle();
  void TitleTick();
  void ShowDayIntro();
  void IntroTick();
  void ShowTutorial();
  void TutorialTick();
  // From the game-over banner until the next game or the tutorial starts.
  bool GameEnded() const { return phase == kPhaseGameOver; }

  // Where a tick ends up pausing: the window is inactive, so the tick finishes
  // its step first and only then offers the pause.
  void PauseAtEndOfTick();

 private:
  platform::Services services_;
  Language language_;
  Rand15Source random_;
};

}  // namespace gorimon
