// Hours of random play on the virtual clock, with the game's invariants
// checked after every handler: nothing lost, nothing doubled, nothing out of
// bounds, the score honest, the high score never falling. It fails only on
// an invariant, and names it; how far the bot gets is pinned elsewhere.
#include <gtest/gtest.h>

#include <array>
#include <random>

#include "bot.h"
#include "support.h"

using gorimon::TForm1;
using gorimon::test::Game;

namespace {

constexpr int64_t kHour = 3600 * 1000;

struct ItemPos {
  bool onFloor = false;
  int x = 0, y = 0;
};

std::array<ItemPos, 8> Items(const TForm1& f, std::string* fault) {
  std::array<ItemPos, 8> items{};
  std::array<int, 8> cells{};
  for (int x = 0; x < gorimon::kGridColumns; ++x)
    for (int y = 0; y < gorimon::kGridRows; ++y) {
      int c = f.cell(x, y);
      if (c < 8) continue;
      int k = c / 4 - 2;
      ++cells[static_cast<size_t>(k)];
      if (c % 4 == 0 && !items[static_cast<size_t>(k)].onFloor) items[static_cast<size_t>(k)] = {true, x, y};
    }
  for (int k = 0; k < 8; ++k) {
    const ItemPos& it = items[static_cast<size_t>(k)];
    int n = cells[static_cast<size_t>(k)];
    if (n != 0 && n != 16)
      *fault += "[an item lies on 16 cells or none] item " + std::to_string(k) + " has " + std::to_string(n) + "; ";
    if (!it.onFloor) continue;
    // Its 4 x 4 block lies on template floor only: no wall, no warp zone.
    for (int a = 0; a < 4; ++a)
      for (int b = 0; b < 4; ++b) {
        int x = it.x + a, y = it.y + b;
        if (f.floorTemplate[static_cast<size_t>((y / 2) * gorimon::kTemplateColumns + x / 2)] != ' ')
          *fault += "[items lie on floor only] item " + std::to_string(k) + " on a wall or warp; ";
        if (f.cell(x, y) / 4 - 2 != k) *fault += "[an item's block is whole] item " + std::to_string(k) + " torn; ";
      }
  }
  return items;
}

}  // namespace

TEST(Soak, TenHoursOfRandomInput) {
  Game g;
  TForm1& f = g.form();
  std::mt19937 rng(20261217);
  std::string fault;
  int highScore = 0, collected = 0, handlers = 0, days = 0, games = 0;
  size_t cuesSeen = 0;
  auto items = Items(f, &fault);
  int phaseBefore = f.phase;

  g.session.afterHandler = [&](const char*) {
    ++handlers;
    auto now = Items(f, &fault);
    // Every collected item plays the pickup cue once.
    for (; cuesSeen < g.sound.played.size(); ++cuesSeen) collected += g.sound.played[cuesSeen] == "2.wav";
    if (f.phase == 100) {
      for (int k = 0; k < 8; ++k) {
        if (now[static_cast<size_t>(k)].onFloor || f.ordersLeft == 0) continue;
        bool picked = false;
        for (int i = 0; i < f.pickCount; ++i) picked |= f.picked[static_cast<size_t>(i)] == k + 2;
        if (!picked) fault += "[an item is on the floor or picked] item " + std::to_string(k) + " lost; ";
      }
      auto inside = [](int x, int y) { return x >= 2 && x <= 70 && y >= 2 && y <= 38; };
      if (!inside(f.playerX, f.playerY))
        fault += "[everyone stays on the floor] player at " + std::to_string(f.playerX) + "," +
                 std::to_string(f.playerY) + "; ";
      for (int i = 0; i < f.cookCount; ++i)
        if (!inside(f.cookX[static_cast<size_t>(i)], f.cookY[static_cast<size_t>(i)]))
          fault += "[everyone stays on the floor] cook " + std::to_string(i) + "; ";
    }
    if (f.day == 0) collected = 0;  // a new game starts from nothing
    if (f.score != 10 * collected)
      fault +=
          "[10 points an item] score " + std::to_string(f.score) + " for " + std::to_string(collected) + " items; ";
    if (f.highScore < highScore)
      fault +=
          "[the high score never falls] " + std::to_string(highScore) + " to " + std::to_string(f.highScore) + "; ";
    if (phaseBefore != 40 && f.phase == 40) ++days;
    if (phaseBefore != 500 && f.phase == 500) ++games;
    highScore = f.highScore;
    items = now;
    phaseBefore = f.phase;
    if (!fault.empty()) {
      ADD_FAILURE() << "invariant broken at t=" << g.session.now() << ": " << fault;
      fault.clear();
    }
  };

  const int arrows[] = {platform::kVkLeft,    platform::kVkRight,   platform::kVkUp,      platform::kVkDown,
                        platform::kVkNumpad2, platform::kVkNumpad4, platform::kVkNumpad6, platform::kVkNumpad8};
  gorimon::test::Bot bot;
  int64_t t = 0;
  auto randomKey = [&] {
    int roll = static_cast<int>(rng() % 100);
    if (roll < 30) {
      g.session.keys().set(arrows[rng() % 8], rng() % 3 != 0);
    } else if (roll < 40) {
      g.session.keys().releaseAll();
    } else if (roll < 55) {
      g.session.key(platform::kKeyEnter);
    } else if (roll < 65) {
      g.session.key(platform::kKeySpace);
    } else if (roll < 75) {
      g.session.key(platform::kKeyEsc);
    } else if (roll < 82) {
      g.session.setFocus(false);
    } else if (roll < 92) {
      g.session.setFocus(true);
    } else {
      g.session.key(static_cast<uint8_t>(rng() % 256));
    }
  };
  while (t < 10 * kHour && !HasFailure()) {
    if (f.phase == 100 && !f.paused) {
      // Play: the bot steers tick by tick, now and then upset by a stray
      // key, Esc, or the window losing the focus.
      int vk = bot.steer(f);
      g.session.keys().releaseAll();
      if (vk >= 0) g.session.keys().set(vk, true);
      t += 64;
      g.runTo(t);
      if (rng() % 400 == 0) randomKey();
      continue;
    }
    if (f.paused || f.menuKeysOn) {
      // Away from the keyboard for a while, then back with a key or two.
      t += 1000 + rng() % 120000;
      g.runTo(t);
      g.session.setFocus(true);
      int roll = static_cast<int>(rng() % 10);
      if (f.paused && roll < 7) g.session.key(platform::kKeyEsc);
      if (f.menuKeysOn && roll < 6) g.session.key(roll < 5 ? platform::kKeyEnter : platform::kKeySpace);
      if (roll >= 7) randomKey();
      continue;
    }
    // Title, banners, intros: the clock runs, keys arrive at random.
    t += 1 + rng() % 400;
    g.runTo(t);
    if (rng() % 4 == 0) randomKey();
  }
  RecordProperty("handlers", handlers);
  RecordProperty("days", days);
  RecordProperty("games", games);
  std::printf("soak: %d handlers, %d day intros, %d games, high score %d\n", handlers, days, games, highScore);
}
