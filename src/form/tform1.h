// The main window. It owns every piece of game state (GameState) and has one
// method per operation of the game. Methods are defined in the folder of the
// subsystem they belong to: floor/, play/, gfx/, screens/, app/.
#pragma once

#include <cstdint>
#include <string>

#include "platform/form.h"
#include "state/game_state.h"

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
  // `savedHighScore`: the best score of earlier runs, kept by the window
  // host; replay mode always starts from 0.
  explicit TForm1(const platform::Services& services, int savedHighScore = 0);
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

  // Event handlers.
  void Timer1Timer();
  void Timer2Timer();
  void Timer3Timer();
  void Timer4Timer();
  void Neryoku(uint8_t key);

  // app/
  void InitGame();
  void PlayCue(uint32_t cue);
  int Rand15() { return random_.next(); }
  uint32_t randomState() const { return random_.state(); }
  platform::Font& font() { return services_.font; }
  // A UTF-8 string literal as code page 932 bytes, converted once per
  // literal: string literals only (see the note at the top).
  const std::string& Sj(const char* utf8) { return services_.font.encodeLiteral(utf8); }

  // floor/
  void BuildFloor();
  int HitsWall(int x, int y) const;
  int IsOccupied(int x, int y) const;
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
  void CookLookout();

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
  bool GameEnded() const { return phase == 500; }

  // Where a tick ends up pausing: the window is inactive, so the tick finishes
  // its step first and only then offers the pause.
  void PauseAtEndOfTick();

 private:
  platform::Services services_;
  Rand15Source random_;
};

}  // namespace gorimon
