// The tutorial: a scripted demo under the shop curtain. The old man talks in
// balloons, meets his cooks, walks over the items picking an example order,
// and explains the keys; 500 ticks, then it starts over.
#include "form/tform1.h"
#include "state/text_sizes.h"

namespace gorimon {

namespace {

// The wipe colour too: each tick paints it over the old man's last square and, mostly, his
// balloon.
constexpr platform::Colour kTutorialBackground = 0x80FF00;
constexpr platform::Colour kRed = 0x0000FF;
constexpr platform::Colour kBalloonText = 0x901080;

// At tick `phase` the wanted direction becomes (dx, dy) and holds until a later step changes it.
struct ScriptStep {
  int phase, dx, dy;
};

// The script's other beats.
constexpr int kCooksAppear = 1071;
constexpr int kCooksLeave = 1168;
constexpr int kItemsAppear = 1176;
// While he walks by the row of items, his balloon is not wiped each tick.
constexpr int kByItemsFirst = 1261, kByItemsLast = 1419;

// Walking directions by phase.
constexpr ScriptStep kWalk[] = {
    {1060, 0, 1}, {1071, 0, 0}, {1170, 0, 1},  {1174, 0, 0}, {1264, 0, 1}, {1266, -1, 0}, {1292, 0, 1},  {1301, 0, -1},
    {1306, 1, 0}, {1322, 0, 1}, {1327, 0, -1}, {1332, 1, 0}, {1372, 0, 1}, {1377, 0, -1}, {1386, -1, 0}, {1416, 0, 0},
};

}  // namespace

void TForm1::ShowTutorial() {
  platform::Surface& s = Image1.canvas;
  s.fillRect({0, 0, kViewWidth, kViewHeight}, kTutorialBackground);
  // Ten copies of picture 9 along the top edge, for i = 0..4 and 14..18; i = 5..13 is left empty.
  for (int i = 0; i <= 18; ++i)
    if (i < 5 || i > 13) DrawItemImage(4 * i, -1, 9);
  s.moveTo(205, 1);
  s.lineTo(410, 1, kRed);
  s.lineTo(410, 2, kRed);
  s.lineTo(205, 2, kRed);
  // Four flaps 50 pixels apart, the last (x0 = 360) ending at x 407, under the rod's end at 410.
  // Each outline leaves the rod and returns to it, so the fill seeded at (x0 + 10, 5) stays
  // inside.
  for (int j = 0; j < 4; ++j) {
    int x0 = 210 + 50 * j;
    s.moveTo(x0, 1);
    const int flap[][2] = {{x0, 30},      {x0 - 2, 40},  {x0 - 7, 46},  {x0 + 38, 46},
                           {x0 + 40, 45}, {x0 + 45, 40}, {x0 + 47, 30}, {x0 + 47, 1}};
    for (const auto& p : flap) s.lineTo(p[0], p[1], kRed);
    s.floodFill(x0 + 10, 5, kRed, kRed);
  }
  DrawText(220, 17, text_size::kCurtain, 0xFFFFFF, Text(kCurtain));
  DrawText(20, 430, text_size::kTutorialFooter, 0x0000AA, Text(kTutorialFooter));
  DrawText(19, 430, text_size::kTutorialFooter, 0x0000FF, Text(kTutorialFooter));
  DrawText(395, 435, text_size::kCredit, 0x000000, Text(kCredit));
  DrawTextBox(160, 388, text_size::kTutorialPrompt, 0xFFFFFF, 0x00B000, Text(kTutorialPrompt));
  // He starts standing at cell (34, 9), facing right; the first walk step comes at 1060.
  playerX = 34;
  playerY = 9;
  DrawFace(34, 9, FacingOf(1, 0), 0, 0);
  wantDX = 0;
  wantDY = 0;
  // RunSequence adds one before calling TutorialTick, so the first tick sees 1001.
  phase = kPhaseTutorial;
  Timer4.setInterval(160);
  Timer4.start();
}

void TForm1::TutorialTick() {
  platform::Surface& s = Image1.canvas;
  const int p = phase;
  int x = playerX, y = playerY;
  // The 32 by 32 pixel square of his face: at (34, 9), x 288..320 and y 88..120.
  s.fillRect({8 * x + 16, 8 * y + 16, 8 * x + 48, 8 * y + 48}, kTutorialBackground);
  if (p < kByItemsFirst || p > kByItemsLast)
    s.fillRect({8 * x + 60, 8 * y - 20, 8 * x + 376, 8 * y + 80}, kTutorialBackground);

  for (const ScriptStep& step : kWalk)
    if (step.phase == p) {
      wantDX = step.dx;
      wantDY = step.dy;
    }
  if (p == kCooksAppear) {
    DrawFace(30, 28, 1, 0, 1);
    DrawFace(37, 28, 1, 0, 2);
  }
  // Covers both cooks drawn at 1071: cells (30, 28) and (37, 28) give x 256..344, y 240..272.
  if (p == kCooksLeave) s.fillRect({256, 240, 344, 272}, kTutorialBackground);
  if (p == kItemsAppear)
    for (int i = 2; i <= 9; ++i) DrawItemImage(8 * i - 8, 35, i);

  playerX += wantDX;
  playerY += wantDY;
  x = playerX;
  y = playerY;
  // Each kWalk step moves along one axis, so a zero sum means standing; while walking, the frame
  // flips every two ticks.
  int frame = (wantDX + wantDY == 0) ? 0 : (p % 4) / 2;
  DrawFace(x, y, FacingOf(wantDX, wantDY), frame, 0);

  // One balloon per 20 ticks: 1001 gives k = 1 (slots 17 and 44), 1499 gives k = 25 (41 and 68);
  // slot 16 is never read.
  int k = (p - kPhaseTutorial) / 20 + 1;
  const std::string& lineA = texts[static_cast<size_t>(kTextTutorialFirst + k)];
  if (!lineA.empty()) {
    DrawBalloon(8 * x + 60, 8 * y + 30, 276);
    DrawText(8 * x + 96, 8 * y + 10, text_size::kTutorialLine, kBalloonText, lineA);
    DrawText(8 * x + 96, 8 * y + 31, text_size::kTutorialLine, kBalloonText,
             texts[static_cast<size_t>(kTextTutorialSecond + k)]);
  }
  // ShowTutorial redraws the scene, sets phase back to 1000 and restarts the timer, replacing this
  // tick's drawing.
  if (p >= kPhaseTutorialEnd) {
    Timer4.stop();
    ShowTutorial();
  }
}

}  // namespace gorimon
