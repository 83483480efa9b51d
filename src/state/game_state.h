// All the game's state, as plain data, under the game's own names. The main
// window TForm1 inherits it; every operation reads and writes it in place.
#pragma once

#include <array>
#include <cassert>
#include <cstdint>
#include <string>

namespace gorimon {

constexpr int kGridColumns = 77;
constexpr int kGridRows = 45;
constexpr int kTemplateRows = 22;
constexpr int kTemplateColumns = 38;
constexpr int kTextCount = 70;
constexpr int kSpriteRectCount = 32;
constexpr int kCookSlots = 4;

struct SpriteRect {
  int32_t Left, Top, Right, Bottom;
};

struct GameState {
  int32_t phase = 0;
  std::array<char, kTemplateRows * kTemplateColumns> floorTemplate{};
  std::array<uint8_t, kGridColumns * kGridRows> grid{};  // column after column: x * 45 + y
  std::array<std::string, kTextCount> texts;             // code page 932 bytes
  std::array<SpriteRect, kSpriteRectCount> spriteRects{};
  int32_t playerX = 0;
  int32_t playerY = 0;
  int32_t wantDX = 0;
  int32_t wantDY = 0;
  int32_t moveDX = 0;
  int32_t moveDY = 0;
  std::array<int32_t, kCookSlots> cookX{};
  std::array<int32_t, kCookSlots> cookY{};
  int32_t cookFrame = 0;
  int32_t cookCount = 0;
  std::array<int32_t, kCookSlots> cookDX{};
  std::array<int32_t, kCookSlots> cookDY{};
  int32_t bannerStep = 0;
  int32_t cookIndex = 0;
  int32_t playerFrame = 0;
  std::array<int32_t, kCookSlots> cookGoalX{};
  std::array<int32_t, kCookSlots> cookGoalY{};
  int32_t score = 0;
  int32_t highScore = 0;
  int32_t ordersLeft = 0;
  int32_t collected = 0;
  int32_t day = 0;
  int32_t queueSize = 0;
  int32_t pickCount = 0;
  std::array<int32_t, 5> picked{};
  int32_t order = 0;
  int32_t toppingsPerOrder = 0;
  uint8_t menuKeysOn = 0;
  uint8_t paused = 0;
  int32_t outcome = 0;
  int32_t bannerX = 0;
  int32_t bannerY = 0;
  int32_t bannerColor = 0;
  int32_t bannerShadow = 0;
  std::string bannerText;

  // Counts the cells written, so a reader can tell the grid is unchanged
  // without comparing all of it (the replay's trace lists the items from it).
  uint32_t gridWrites = 0;

  // A flat index can be in range while x or y is not: check both.
  uint8_t cell(int x, int y) const {
    assert(x >= 0 && x < kGridColumns && y >= 0 && y < kGridRows);
    return grid[static_cast<size_t>(x * kGridRows + y)];
  }
  void setCell(int x, int y, uint8_t code) {
    assert(x >= 0 && x < kGridColumns && y >= 0 && y < kGridRows);
    grid[static_cast<size_t>(x * kGridRows + y)] = code;
    ++gridWrites;
  }
};

// The one random source: a 32-bit LCG whose results are 15 bits.
class Rand15Source {
 public:
  void reseed(uint32_t s) { seed_ = s; }
  int next() {
    seed_ = seed_ * 22695477u + 1u;
    return static_cast<int>((seed_ >> 16) & 0x7FFF);
  }
  uint32_t state() const { return seed_; }

 private:
  uint32_t seed_ = 1;
};

extern const SpriteRect kSpriteRects[kSpriteRectCount];
extern const char* const kFloorTemplate[kTemplateRows];

}  // namespace gorimon
