#include "platform/text.h"

namespace platform {

int pointsToPixels(int points) {
  long n = long(points) * 96;
  return static_cast<int>(n >= 0 ? (n + 36) / 72 : -((-n + 36) / 72));
}

namespace {

uint64_t glyphKey(char32_t cp, int ppem, bool bold) {
  return (uint64_t(cp) << 24) | (uint64_t(ppem & 0x7FFFFF) << 1) | (bold ? 1 : 0);
}

}  // namespace

Font::Font(std::unique_ptr<TextBackend> backend) : backend_(std::move(backend)) {}

const Glyph& Font::glyph(char32_t cp, int ppem, bool bold) {
  uint64_t key = glyphKey(cp, ppem, bold);
  auto it = glyphs_.find(key);
  if (it != glyphs_.end()) return it->second;
  return glyphs_.emplace(key, backend_->render(cp, ppem, bold)).first->second;
}

const std::u32string& Font::decode(const std::string& sjis) {
  auto it = decoded_.find(sjis);
  if (it != decoded_.end()) return it->second;
  if (decoded_.size() > 4096) decoded_.clear();  // texts are few; this only bounds odd callers
  return decoded_.emplace(sjis, backend_->decode(sjis)).first->second;
}

const std::string& Font::encodeLiteral(const char* utf8) {
  auto it = literals_.find(utf8);
  if (it == literals_.end()) it = literals_.emplace(utf8, backend_->encode(utf8)).first;
  return it->second;
}

int Font::lineHeight(int ppem) const { return backend_->ascent(ppem) + backend_->descent(ppem); }

int Font::measure(int points, bool bold, const std::string& sjis) {
  int ppem = pointsToPixels(points), w = 0;
  if (ppem <= 0) return 0;
  for (char32_t cp : decode(sjis)) w += glyph(cp, ppem, bold).advance;
  return w;
}

int Font::draw(Surface& s, int x, int y, int points, bool bold, Colour colour, const std::string& sjis,
               std::optional<Colour> box) {
  return drawPixels(s, x, y, pointsToPixels(points), bold, colour, sjis, box);
}

int Font::drawPixels(Surface& s, int x, int y, int ppem, bool bold, Colour colour, const std::string& sjis,
                     std::optional<Colour> box) {
  if (ppem <= 0 || sjis.empty()) return 0;
  const std::u32string& text = decode(sjis);
  if (box) {
    int w = 0;
    for (char32_t cp : text) w += glyph(cp, ppem, bold).advance;
    s.fillRect({x, y, x + w, y + lineHeight(ppem)}, *box);
  }
  int baseline = y + backend_->ascent(ppem), pen = x;
  for (char32_t cp : text) {
    const Glyph& g = glyph(cp, ppem, bold);
    int gx = pen + g.left, gy = baseline - g.top;
    for (int row = 0; row < g.rows; ++row)
      for (int col = 0; col < g.width; ++col)
        if (g.bits[static_cast<size_t>(row) * g.width + col]) s.setPixel(gx + col, gy + row, colour);
    pen += g.advance;
  }
  s.touch();
  return pen - x;
}

}  // namespace platform
