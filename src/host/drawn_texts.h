// Every text the game draws and every size it draws it at: what the glyph
// file for the browser must hold. Kept beside the game's own literals by
// hand; a test replays whole games and fails on any glyph missing here.
#pragma once

#include <string>
#include <vector>

#include "platform/glyphfile/glyph_file.h"

namespace gorimon {

struct DrawnText {
  std::string utf8;
  std::vector<int> ppems;  // pixels per em
};

std::vector<DrawnText> DrawnTexts();
std::vector<platform::GlyphRequest> GlyphRequests();

}  // namespace gorimon
