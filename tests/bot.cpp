/*
 * Plays the game for tests. learn caches, once per Bot, which cells can hold the player's 4 x 4
 * body and which are warps; steer searches breadth-first from the player to the nearest top-left
 * item quarter the order asks for, keeping away from cooks, and returns the key for the first
 * step. RecordBotGame moves the session forward in fixed steps, pressing Enter whenever a menu
 * takes keys and holding steer's key during play, and writes each action as a timed script line.
 */
#include "bot.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace gorimon::test {

namespace {

constexpr int kCookMargin = 5;  // cells: closer than this counts as blocked

}  // namespace

void Bot::learn(const TForm1& f) {
  for (int x = 0; x + 3 < W; ++x)
    for (int y = 0; y + 3 < H; ++y) {
      free_[static_cast<size_t>(x * H + y)] = !f.HitsWall(x, y);
      warp_[static_cast<size_t>(x * H + y)] = f.cell(x, y) == 1;
    }
  learned_ = true;
}

// Returns -1 before the floor is built (cell (0, 0) not yet wall) and when no target can be
// reached.
int Bot::steer(const TForm1& f) {
  if (!learned_) {
    if (f.cell(0, 0) != 2) return -1;  // no floor built yet
    learn(f);
  }
  const int start = f.playerX * H + f.playerY;
  // Manhattan distance: a cook at (10, 10) blocks (12, 12), 4 away, but not (13, 12), 5 away.
  auto nearCook = [&](int x, int y) {
    for (int i = 0; i < f.cookCount; ++i)
      if (std::abs(f.cookX[static_cast<size_t>(i)] - x) + std::abs(f.cookY[static_cast<size_t>(i)] - y) < kCookMargin)
        return true;
    return false;
  };
  // Code 16 is picture 4, item 2, so it counts only when the order has bit 1 << 2 set.
  auto isTarget = [&](int x, int y) {
    int c = f.cell(x, y);
    return c >= 8 && c % 4 == 0 && (f.order & (1 << (c / 4 - 2)));
  };
  std::fill(from_.begin(), from_.end(), -1);
  size_t head = 0, tail = 0;
  queue_[tail++] = start;
  from_[static_cast<size_t>(start)] = start;
  const int steps[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
  int found = -1;
  while (head < tail && found < 0) {
    int p = queue_[head++], x = p / H, y = p % H;
    for (const auto& s : steps) {
      int nx = x + s[0], ny = y + s[1];
      if (nx < 0 || ny < 0 || nx + 3 >= W || ny + 3 >= H || !free_[static_cast<size_t>(nx * H + ny)]) continue;
      // A step onto a warp near the top or bottom lands at column 70 if entered at column 2, else
      // at column 2, and at row 37 from the top or row 3 from the bottom.
      if (warp_[static_cast<size_t>(nx * H + ny)] && (ny <= 3 || ny >= 38)) {
        ny = ny > 3 ? 3 : 37;
        nx = nx == 2 ? 70 : 2;
      }
      int q = nx * H + ny;
      if (from_[static_cast<size_t>(q)] >= 0 || nearCook(nx, ny)) continue;
      from_[static_cast<size_t>(q)] = p;
      queue_[tail++] = q;
      if (isTarget(nx, ny)) {
        found = q;
        break;
      }
    }
  }
  if (found < 0) return -1;
  int q = found;
  while (from_[static_cast<size_t>(q)] != start) q = from_[static_cast<size_t>(q)];
  int dx = q / H - f.playerX, dy = q % H - f.playerY;
  // A warp landing is more than one cell away, so the bot presses up or down toward the nearer
  // edge to walk into the warp.
  if (std::abs(dx) + std::abs(dy) != 1) {  // the first step was a warp: keep walking
    dx = 0;
    dy = f.playerY <= 5 ? -1 : 1;
  }
  if (dx < 0) return platform::kVkLeft;
  if (dx > 0) return platform::kVkRight;
  return dy < 0 ? platform::kVkUp : platform::kVkDown;
}

std::string RecordBotGame(GameSession& session, int64_t endMs, int64_t shotEveryMs, const std::string& prefix) {
  TForm1& f = session.form();
  Bot bot;
  const char* names[256] = {};
  names[platform::kVkLeft] = "Left";
  names[platform::kVkRight] = "Right";
  names[platform::kVkUp] = "Up";
  names[platform::kVkDown] = "Down";
  std::string script;
  auto line = [&](int64_t t, const std::string& rest) { script += std::to_string(t) + " " + rest + "\n"; };
  int held = -1, shots = 0;
  // The first shot comes one interval after time zero, not after the session's current time.
  int64_t t = session.now(), nextShot = shotEveryMs;
  while (t < endMs) {
    // As in a replay, what happens at an instant comes before its ticks.
    session.advanceTo(t);
    int want = -1;
    if (f.phase == 100) {
      want = bot.steer(f);
    } else if (f.menuKeysOn) {
      line(t, "key Enter");
      session.key(13);
    }
    // Lines are written only on a change, and at most one key is held at a time.
    if (want != held) {
      if (held >= 0) line(t, std::string("up ") + names[held]);
      if (want >= 0) line(t, std::string("down ") + names[want]);
      session.keys().releaseAll();
      if (want >= 0) session.keys().set(want, true);
      held = want;
    }
    if (shotEveryMs && t >= nextShot) {
      char name[16];
      std::snprintf(name, sizeof name, "%03d.png", shots++);
      line(t, "shot " + prefix + name);
      nextShot += shotEveryMs;
    }
    t += f.phase == 100 ? 64 : 100;
  }
  line(t, "end");
  session.advanceTo(t);
  return script;
}

}  // namespace gorimon::test
