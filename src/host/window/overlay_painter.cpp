/*
 * Paints the window's overlays as separate small surfaces in view coordinates: a badge, a sound
 * note and the how-to-play card. update compares the new LiveOverlay with the last one and
 * rebuilds patches_ only when something it draws has changed. badge, note and card each return an
 * OverlayPatch with its own position. All text goes through face(), which picks the Latin font for
 * English when one was given, and through Encoded, so text the font cannot encode becomes one
 * question mark instead of an exception.
 */
#include "host/window/overlay_painter.h"

#include <algorithm>
#include <stdexcept>

#include "host/live_texts.h"

namespace gorimon {

namespace {

// Colours as the game writes them, 0x00BBGGRR.
constexpr platform::Colour kBoxBackground = 0x101010;
constexpr platform::Colour kBoxBorder = 0x909090;
constexpr platform::Colour kCardBackground = 0x402010;
constexpr platform::Colour kWhite = 0xFFFFFF;
constexpr platform::Colour kGrey = 0xC8C8C8;
constexpr platform::Colour kYellow = 0x40FFFF;
constexpr platform::Colour kGreen = 0x80FF80;
constexpr int kEdge = 4;  // from the picture's edge

// Fills the whole surface with the border colour, then the inner rectangle starting at (1, 1) with
// the background, leaving the border colour along the edges.
platform::Surface Box(int w, int h, platform::Colour background) {
  platform::Surface s(w, h, kBoxBorder);
  s.fillRect({1, 1, w - 1, h - 1}, background);
  return s;
}

// Removes only trailing spaces; leading ones stay.
std::string Trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The words in the face's code page; what it cannot write, a question mark
// (the tests see that every text here has its characters).
std::string Encoded(platform::Font& face, const std::string& utf8) {
  // On failure the whole text is replaced by a single "?", not each character it cannot encode.
  try {
    return face.encode(utf8);
  } catch (const std::runtime_error&) {
    return std::string(1, '?');
  }
}

}  // namespace

int OverlayPainter::text(platform::Surface& s, int x, int y, int points, bool bold, platform::Colour c,
                         const std::string& utf8) {
  return face().draw(s, x, y, points, bold, c, Encoded(face(), utf8));
}

int OverlayPainter::width(int points, bool bold, const std::string& utf8) {
  return face().measure(points, bold, Encoded(face(), utf8));
}

bool OverlayPainter::update(const LiveOverlay& o, const TForm1& form) {
  // Identical overlay after a first draw: nothing to do.
  if (drawn_ && o == last_) return false;
  // Counts only the badge, note and card texts, and whether there is any watching at all. Other
  // fields of LiveOverlay change nothing drawn.
  const bool changed = !drawn_ || o.badge != last_.badge || o.note != last_.note || o.card != last_.card ||
                       (o.watch != LiveOverlay::kNone) != (last_.watch != LiveOverlay::kNone);
  // Kept even when nothing drawn changes, so the next call compares with the latest overlay.
  last_ = o;
  drawn_ = true;
  if (!changed) return false;  // nothing the window draws differs (the page's hint, say)
  // Rebuilt from scratch in the order badge, note, card. An empty badge or note adds no patch.
  patches_.clear();
  if (!o.badge.empty()) patches_.push_back(badge(o));
  if (!o.note.empty()) patches_.push_back(note(o.note));
  if (o.card) patches_.push_back(card(form));
  return true;
}

OverlayPatch OverlayPainter::badge(const LiveOverlay& o) {
  const WatchWords& w = In(kWatchWords, language_);
  const std::string keys = o.watch == LiveOverlay::kEnded ? w.windowEndKeys : w.windowKeys;
  const int lineH = 18;
  // The wider of the two lines plus 14, a margin of 7 on each side since text starts at x = 7. The
  // height is 2 * 18 + 8 = 44.
  const int wide = std::max(width(10, true, o.badge), width(9, false, keys)) + 14;
  OverlayPatch p{Box(wide, 2 * lineH + 8, kBoxBackground), kEdge, kEdge};
  // Green when watching has ended, yellow when paused, white otherwise.
  const platform::Colour c = o.watch == LiveOverlay::kEnded    ? kGreen
                             : o.watch == LiveOverlay::kPaused ? kYellow
                                                               : kWhite;
  text(p.picture, 7, 4, 10, true, c, o.badge);
  text(p.picture, 7, 4 + lineH, 9, false, kGrey, keys);
  return p;
}

OverlayPatch OverlayPainter::note(const std::string& words) {
  const int wide = width(12, true, words) + 16;
  // Right-aligned to the view's edge. For example, words 100 wide give a box 116 wide at x =
  // kViewWidth - 120.
  OverlayPatch p{Box(wide, 28, kBoxBackground), kViewWidth - kEdge - wide, kEdge};
  text(p.picture, 8, 4, 12, true, kWhite, words);
  return p;
}

// The rules the tutorial does not show, the eight items (as the order
// balloon names them, with what they are) and the keys.
OverlayPatch OverlayPainter::card(const TForm1& form) {
  const HowToPlayCard& c = In(kHowToPlay, language_);
  // The card is 32 narrower and 24 shorter than the view. Placed at (16, 12), it leaves equal
  // margins on opposite sides.
  constexpr int kW = kViewWidth - 32, kH = kViewHeight - 24, kPad = 16;
  OverlayPatch p{Box(kW, kH, kCardBackground), 16, 12};
  platform::Surface& s = p.picture;
  int y = 10;
  text(s, kPad, y, 16, true, kYellow, c.title);
  y += 34;
  for (const char* rule : c.rules) {
    s.fillRect({kPad, y + 6, kPad + 4, y + 10}, kYellow);  // a bullet
    text(s, kPad + 10, y, 10, false, kWhite, rule);
    y += 21;
  }
  y += 10;
  constexpr int kItemRow = 44;
  for (int i = 0; i < kItemCount; ++i) {
    // Two columns of four: i / 4 picks the column and i % 4 the row. For example, i = 5 sits in
    // column 1 at x = kPad + (kW - 32) / 2, row 1 at top = y + 44.
    const int x = kPad + (i / 4) * (kW - 2 * kPad) / 2, top = y + (i % 4) * kItemRow;
    const int picture = i + kItemPictureOffset;
    // The item's picture is a 32 x 32 cell in the top row of Image2, at index i +
    // kItemPictureOffset.
    s.blit(form.Image2.canvas, {32 * picture, 0, 32 * picture + 32, 32}, {x, top, x + 32, top + 32},
           platform::Rop::Copy);
    text(s, x + 40, top, 10, true, kWhite, Trimmed(TextUtf8(kTextItemNames + i, language_)));
    text(s, x + 40, top + 17, 9, false, kGrey, c.itemGlosses[static_cast<size_t>(i)]);
  }
  // Moves past the four item rows plus a 6-pixel gap.
  y += 4 * kItemRow + 6;
  for (const char* keys : c.windowKeys) {
    text(s, kPad, y, 9, false, kWhite, keys);
    y += 19;
  }
  // Pinned 26 pixels above the card's bottom, wherever the lines above ended.
  text(s, kPad, kH - 26, 9, true, kYellow, c.windowClose);
  return p;
}

}  // namespace gorimon
