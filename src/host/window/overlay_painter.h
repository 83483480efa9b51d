// What the window draws over the game's picture, never into it (shots and
// traces stay the game's): the watching's badge in the top left corner, the
// sound's note in the top right, the how-to-play card over the middle. Each
// is a small picture of its own, in the view's pixels, drawn with the
// game's faces; the presenter lays them over what it sends.
#pragma once

#include <vector>

#include "form/tform1.h"
#include "host/live_game.h"
#include "platform/text.h"

namespace gorimon {

struct OverlayPatch {
  platform::Surface picture;
  int x = 0, y = 0;  // its top left corner in the view
  platform::Rect box() const { return {x, y, x + picture.width(), y + picture.height()}; }
};

class OverlayPainter {
 public:
  // `latin`, the Latin face, for English (none: everything in `font`).
  OverlayPainter(platform::Font& font, platform::Font* latin, Language language)
      : font_(font), latin_(latin), language_(language) {}

  // Draws the patches for `o` (the card's pictures come from `form`'s
  // sheets); true when they differ from the last ones.
  bool update(const LiveOverlay& o, const TForm1& form);
  const std::vector<OverlayPatch>& patches() const { return patches_; }

 private:
  platform::Font& face() { return language_ == Language::English && latin_ ? *latin_ : font_; }
  int text(platform::Surface& s, int x, int y, int points, bool bold, platform::Colour c, const std::string& utf8);
  int width(int points, bool bold, const std::string& utf8);
  OverlayPatch badge(const LiveOverlay& o);
  OverlayPatch note(const std::string& text);
  OverlayPatch card(const TForm1& form);

  platform::Font& font_;
  platform::Font* latin_;
  Language language_;
  LiveOverlay last_;
  bool drawn_ = false;
  std::vector<OverlayPatch> patches_;
};

}  // namespace gorimon
