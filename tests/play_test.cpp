// The shop floor and a day of play: the grid, the first day's layout, the old
// man's movement and warps, picking up items, orders, and the cooks.
#include <gtest/gtest.h>

#include <queue>
#include <set>
#include <utility>

#include "support.h"

using gorimon::TForm1;
using gorimon::test::Game;

namespace {

// A game in day 1's play with the tick stopped, so tests step it by hand.
struct Play : Game {
  Play() {
    startPlay();
    form().Timer1.stop();
  }
  // Clears every item off the floor (grid and picture).
  void clearItems() {
    TForm1& f = form();
    for (int x = 0; x < gorimon::kGridColumns; ++x)
      for (int y = 0; y < gorimon::kGridRows; ++y)
        if (f.cell(x, y) >= 8) f.setCell(x, y, 0);
  }
  void putItem(int item, int x, int y) {
    int p = item + 2;
    for (int a = 0; a < 4; ++a)
      for (int b = 0; b < 4; ++b) form().setCell(x + a, y + b, static_cast<uint8_t>(4 * p + (a / 2) * 2 + b / 2));
  }
  void hold(int vk, bool down = true) { session.keys().set(vk, down); }
  // Puts cook 0 at (x, y) with step (dx, dy), not chasing.
  void placeCook(int x, int y, int dx, int dy) {
    TForm1& f = form();
    f.cookX[0] = x;
    f.cookY[0] = y;
    f.cookDX[0] = dx;
    f.cookDY[0] = dy;
    f.cookGoalX[0] = 0;
  }
};

}  // namespace

TEST(Floor, BuildFloorCells) {
  Play g;
  TForm1& f = g.form();
  f.BuildFloor();
  EXPECT_EQ(f.cell(0, 0), 2);
  for (int x = 2; x <= 5; ++x)
    for (int y = 2; y <= 5; ++y) EXPECT_EQ(f.cell(x, y), 1);
  EXPECT_EQ(f.cell(2, 6), 0);
  EXPECT_EQ(f.cell(6, 6), 2);
  for (int y = 0; y < gorimon::kGridRows; ++y) EXPECT_EQ(f.cell(76, y), 0);
  for (int x = 0; x < gorimon::kGridColumns; ++x) EXPECT_EQ(f.cell(x, 44), 0);
  EXPECT_EQ(f.IsOccupied(2, 2), 1);
  EXPECT_EQ(f.HitsWall(2, 2), 0);
  EXPECT_EQ(f.HitsWall(1, 2), 1);
}

TEST(Floor, ReachablePositions) {
  // Every cell the old man or a cook can reach, one step at a time, with
  // both warp rules: 583, none with both coordinates odd.
  Play g;
  TForm1& f = g.form();
  f.BuildFloor();
  std::set<std::pair<int, int>> seen;
  std::queue<std::pair<int, int>> todo;
  for (auto start : {std::pair{36, 26}, {36, 2}, {36, 38}, {36, 8}, {36, 32}}) {
    seen.insert(start);
    todo.push(start);
  }
  const int steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
  while (!todo.empty()) {
    auto [x, y] = todo.front();
    todo.pop();
    for (const auto& s : steps) {
      int nx = x + s[0], ny = y + s[1];
      if (f.HitsWall(nx, ny)) continue;
      std::vector<std::pair<int, int>> lands{{nx, ny}};
      if (f.cell(nx, ny) == 1 && (ny <= 3 || ny >= 38)) lands.push_back({nx == 2 ? 70 : 2, ny > 3 ? 3 : 37});
      if (f.cell(nx, ny) == 1 && (ny == 2 || ny == 38)) lands.push_back({nx == 2 ? 70 : 2, ny == 2 ? 38 : 2});
      for (auto p : lands)
        if (seen.insert(p).second) todo.push(p);
    }
  }
  EXPECT_EQ(seen.size(), 583u);
  for (auto [x, y] : seen) {
    EXPECT_TRUE(x % 2 == 0 || y % 2 == 0) << x << "," << y;
    EXPECT_TRUE(x >= 2 && x <= 70 && y >= 2 && y <= 38) << x << "," << y;
  }
}

TEST(Day, FirstDayAfterStartUp) {
  Play g;
  TForm1& f = g.form();
  const int expect[8][2] = {{26, 32}, {70, 30}, {44, 26}, {54, 38}, {28, 6}, {20, 2}, {24, 26}, {8, 10}};
  for (int k = 0; k < 8; ++k) EXPECT_EQ(f.cell(expect[k][0], expect[k][1]), 4 * (k + 2)) << "item " << k;
  EXPECT_EQ(f.order, 128 + 4);  // roast pork and the bowl
  EXPECT_EQ(f.toppingsPerOrder, 1);
  EXPECT_EQ(f.cookCount, 2);
  EXPECT_EQ(f.ordersLeft, 3);
  EXPECT_EQ(f.playerX, 36);
  EXPECT_EQ(f.playerY, 26);
  EXPECT_EQ(f.cookX[2], 36);
  EXPECT_EQ(f.cookY[2], 8);
  EXPECT_EQ(f.cookDX[3], 1);
  // 25 placements (50 numbers), two for the order and its request word:
  // request word slot 9.
  gorimon::Rand15Source r;
  r.reseed(1);
  for (int i = 0; i < 1 + 50 + 1; ++i) r.next();
  EXPECT_EQ(r.next() % 3, 1);
  EXPECT_EQ(r.state(), f.randomState());
}

TEST(Player, Movement) {
  using platform::kVkDown, platform::kVkLeft, platform::kVkRight, platform::kVkUp, platform::kVkNumpad4;
  struct Case {
    const char* name;
    int x, y, moveDX, moveDY, wantDX, wantDY;
    std::vector<int> held;
    int ex, ey, eMoveDX, eMoveDY, eWantDX, eWantDY;
  } cases[] = {
      {"stands until a key", 36, 26, 0, 0, 0, 0, {}, 36, 26, 0, 0, 0, 0},
      {"a key sets the wish and he steps", 36, 26, 0, 0, 0, 0, {kVkLeft}, 35, 26, -1, 0, -1, 0},
      {"keypad counts as arrows", 36, 26, 0, 0, 0, 0, {kVkNumpad4}, 35, 26, -1, 0, -1, 0},
      {"the wish stays after release", 36, 26, -1, 0, -1, 0, {}, 35, 26, -1, 0, -1, 0},
      {"left and right: right wins", 36, 26, 0, 0, 0, 0, {kVkLeft, kVkRight}, 37, 26, 1, 0, 1, 0},
      {"up beats right and left", 36, 26, 0, 0, 0, 0, {kVkLeft, kVkUp, kVkRight}, 36, 25, 0, -1, 0, -1},
      // The room is one sprite high: down is blocked, so he waits facing down.
      {"down beats everything", 36, 26, 0, 0, 0, 0, {kVkUp, kVkDown, kVkLeft}, 36, 26, 0, 0, 0, 1},
      {"reversal is immediate", 36, 26, 1, 0, 1, 0, {kVkLeft}, 35, 26, -1, 0, -1, 0},
      // Top corridor: wanting up is blocked by the outer wall, he walks on.
      {"blocked wish: walk on", 40, 2, 1, 0, 0, 0, {kVkUp}, 41, 2, 1, 0, 0, -1},
      // Right-hand corridor: moving right into the wall stops him.
      {"blocked step and wish: stop", 70, 10, 1, 0, 1, 0, {}, 70, 10, 0, 0, 1, 0},
      {"warp up from the top-left zone", 2, 4, 0, -1, 0, -1, {}, 70, 37, 0, -1, 0, -1},
      {"warp up from the top-right zone", 70, 4, 0, -1, 0, -1, {}, 2, 37, 0, -1, 0, -1},
      {"warp down from the bottom-left zone", 2, 37, 0, 1, 0, 1, {}, 70, 3, 0, 1, 0, 1},
      {"warp down from the bottom-right zone", 70, 37, 0, 1, 0, 1, {}, 2, 3, 0, 1, 0, 1},
      {"no bounce back from the landing cell", 70, 37, 0, -1, 0, -1, {}, 70, 36, 0, -1, 0, -1},
  };
  for (const Case& c : cases) {
    Play g;
    g.clearItems();
    TForm1& f = g.form();
    f.playerX = c.x;
    f.playerY = c.y;
    f.moveDX = c.moveDX;
    f.moveDY = c.moveDY;
    f.wantDX = c.wantDX;
    f.wantDY = c.wantDY;
    for (int vk : c.held) g.hold(vk);
    int frame = f.playerFrame;
    f.MovePlayer();
    EXPECT_EQ(f.playerX, c.ex) << c.name;
    EXPECT_EQ(f.playerY, c.ey) << c.name;
    EXPECT_EQ(f.moveDX, c.eMoveDX) << c.name;
    EXPECT_EQ(f.moveDY, c.eMoveDY) << c.name;
    EXPECT_EQ(f.wantDX, c.eWantDX) << c.name;
    EXPECT_EQ(f.wantDY, c.eWantDY) << c.name;
    bool moved = c.ex != c.x || c.ey != c.y;
    EXPECT_EQ(f.playerFrame, moved ? (frame + 1) % 4 : frame) << c.name;
  }
}

TEST(Items, OnlyTheFourTopLeftCellsPickUpAnOrderedItem) {
  for (int dx = -2; dx <= 4; ++dx)
    for (int dy = -2; dy <= 4; ++dy) {
      Play g;
      g.clearItems();
      TForm1& f = g.form();
      g.putItem(2, 40, 16);  // roast pork, which day 1's first order holds
      f.playerX = 40 + dx;
      f.playerY = 16 + dy;
      f.CheckPickup(f.playerX, f.playerY);
      bool expect = (dx == 0 || dx == 1) && (dy == 0 || dy == 1);
      EXPECT_EQ(f.score, expect ? 10 : 0) << dx << "," << dy;
      EXPECT_EQ(f.cell(40, 16) == 0, expect) << dx << "," << dy;
    }
}

TEST(Items, ServingCustomersAndClearingTheDay) {
  Play g;
  g.clearItems();
  TForm1& f = g.form();
  g.sound.played.clear();
  g.putItem(0, 10, 16);  // miso: not ordered, walked over
  f.CheckPickup(10, 16);
  EXPECT_EQ(f.score, 0);
  EXPECT_EQ(f.cell(10, 16), 8);

  g.putItem(7, 20, 16);  // the bowl, then the pork: the order is complete
  g.putItem(2, 30, 16);
  f.playerX = 20;
  f.playerY = 16;
  f.CheckPickup(20, 16);
  EXPECT_EQ(f.collected, 128);
  EXPECT_EQ(f.pickCount, 1);
  EXPECT_EQ(f.picked[0], 9);
  f.playerX = 31;
  f.playerY = 17;
  f.CheckPickup(31, 17);
  EXPECT_EQ(f.score, 20);
  EXPECT_EQ(f.highScore, 20);
  EXPECT_EQ(f.ordersLeft, 2);
  EXPECT_EQ(f.collected, 0);
  EXPECT_EQ(f.pickCount, 0);
  EXPECT_TRUE(f.Label1.Visible);
  EXPECT_EQ(f.Label1.Left, 31 * 8 - 16);
  EXPECT_EQ(f.Label1.Top, 17 * 8 + 20);
  EXPECT_TRUE(f.Timer2.enabled());
  // The two items went back and a new order was drawn: the random source
  // fixes where and what.
  EXPECT_EQ(f.randomState(), 2781008320u);
  EXPECT_EQ(f.order, 128 | 1);
  EXPECT_EQ(g.sound.played, (std::vector<std::string>{"2.wav", "2.wav"}));
  // Both items are back on the floor, somewhere.
  int found = 0;
  for (uint8_t c : f.grid) found += c == 4 * 9 || c == 4 * 4;
  EXPECT_EQ(found, 8);
  // The label goes after 800 ms.
  g.runTo(g.session.now() + 800);
  EXPECT_FALSE(f.Label1.Visible);
  EXPECT_FALSE(f.Timer2.enabled());

  // The last customer: outcome 2, nothing comes back, the tick clears the day.
  f.ordersLeft = 1;
  f.order = 128 | 1;
  g.clearItems();
  g.putItem(0, 10, 16);
  g.putItem(7, 20, 16);
  f.CheckPickup(10, 16);
  f.CheckPickup(20, 16);
  EXPECT_EQ(f.outcome, 2);
  for (uint8_t c : f.grid) EXPECT_LT(c, 8);
  f.playerX = 36;  // away from the cooks
  f.playerY = 26;
  f.Timer1.start();
  g.runTo(g.session.now() + 64);
  EXPECT_EQ(f.phase, 200);
  EXPECT_FALSE(f.Timer1.enabled());
  EXPECT_TRUE(f.Timer3.enabled());
  EXPECT_EQ(f.queueSize, 5);  // 3 + 1 + a draw of 0 or 1, here 1
}

TEST(Items, CheckMarkPlaces) {
  Play g;
  g.clearItems();
  TForm1& f = g.form();
  f.order = 128 | 8 | 2;  // butter, green onion, bowl: places 1, 2, 3
  g.putItem(3, 20, 16);
  f.CheckPickup(20, 16);
  // The red mark lands at place 2: x = 2 * 72 + 278 = 422, y from 384.
  bool red = false;
  for (int y = 384; y < 410; ++y)
    for (int x = 422; x < 446; ++x) red |= f.Image1.canvas.pixel(x, y) == 0x0000FF;
  EXPECT_TRUE(red);
}

TEST(Cooks, Sight) {
  struct Case {
    const char* name;
    int cx, cy, dx, dy, px, py;
    bool sees;
    int edx, edy;
  } cases[] = {
      {"wall between them in a column", 36, 2, 1, 0, 36, 26, false, 1, 0},
      {"one cell off the column", 2, 6, 0, 0, 3, 16, false, 0, 0},
      {"turns back on his row", 30, 32, 1, 0, 20, 32, true, -1, 0},
      {"sees down an open column", 2, 6, 1, 0, 2, 16, true, 0, 1},
      {"on his cell: stands, goal is its own cell", 20, 32, 1, 0, 20, 32, true, 0, 0},
  };
  for (const Case& c : cases) {
    Play g;
    TForm1& f = g.form();
    g.placeCook(c.cx, c.cy, c.dx, c.dy);
    f.playerX = c.px;
    f.playerY = c.py;
    f.CookLookout(0);
    EXPECT_EQ(f.cookGoalX[0] != 0, c.sees) << c.name;
    EXPECT_EQ(f.cookDX[0], c.edx) << c.name;
    EXPECT_EQ(f.cookDY[0], c.edy) << c.name;
    if (c.sees) {
      EXPECT_EQ(f.cookGoalY[0], c.py) << c.name;
    }
  }
}

TEST(Cooks, ChaseStopsAtTheGoal) {
  Play g;
  TForm1& f = g.form();
  f.cookCount = 1;
  g.placeCook(30, 32, 1, 0);
  f.playerX = 27;
  f.playerY = 32;
  f.MoveCooks();  // sees him: steps left, goal (27, 32)
  EXPECT_EQ(f.cookX[0], 29);
  EXPECT_EQ(f.cookGoalX[0], 27);
  f.playerY = 26;  // he leaves the row
  f.playerX = 36;
  f.MoveCooks();
  f.MoveCooks();
  EXPECT_EQ(f.cookX[0], 27);
  EXPECT_EQ(f.cookGoalX[0], 0);
  EXPECT_EQ(f.cookGoalY[0], 32);  // kept
  EXPECT_EQ(f.cookDX[0], 0);
  EXPECT_EQ(f.cookIndex, 1);
}

TEST(Cooks, HeadOnMeetingsAlwaysTouch) {
  for (int distance : {1, 2}) {
    Play g;
    TForm1& f = g.form();
    f.cookCount = 1;
    g.placeCook(36 + distance, 32, -1, 0);
    f.playerX = 36;  // he has just stepped right
    f.playerY = 32;
    f.outcome = 0;
    // His step first (as the tick does), then the cooks'.
    f.playerX += 1;
    f.MoveCooks();
    EXPECT_EQ(f.outcome, 1) << "distance " << distance;
  }
}

TEST(Cooks, WarpsAndSlotThree) {
  struct Case {
    int x, y, dx, dy, ex, ey;
  } cases[] = {{2, 3, 0, -1, 70, 38}, {70, 3, 0, -1, 2, 38}, {2, 37, 0, 1, 70, 2}, {70, 37, 0, 1, 2, 2}};
  for (const Case& c : cases) {
    Play g;
    TForm1& f = g.form();
    f.cookCount = 1;
    g.placeCook(c.x, c.y, c.dx, c.dy);
    f.playerX = 36;
    f.playerY = 26;
    f.MoveCooks();
    EXPECT_EQ(f.cookX[0], c.ex) << c.x << "," << c.y;
    EXPECT_EQ(f.cookY[0], c.ey) << c.x << "," << c.y;
    EXPECT_EQ(f.cookDY[0], c.dy);
  }
  // Day 1 runs two cooks; slot 3 never moves.
  Play g;
  g.form().Timer1.start();
  g.runTo(g.session.now() + 64 * 50);
  EXPECT_EQ(g.form().cookX[3], 36);
  EXPECT_EQ(g.form().cookY[3], 32);
  EXPECT_EQ(g.form().cookX[2], 36);
  EXPECT_EQ(g.form().cookY[2], 8);
}
