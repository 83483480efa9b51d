// Every text the game draws, in every language, with the face and the sizes
// it is drawn in: what the browser's glyph file must hold. The texts come
// from the text table (state/texts.cpp) and the few the game puts together
// as it plays (numbers, day headings, score lines, the check mark); the sizes
// are the drawing code's own (state/text_sizes.h). A test replays whole games
// in every language and fails on any glyph missing from the file.
#pragma once

#include <string>
#include <vector>

#include "platform/text.h"
#include "state/texts.h"

namespace gorimon {

struct DrawnText {
  std::string utf8;
  platform::Script face;
  std::vector<int> ppems;  // pixels per em
};

// Where the rows of the text table are drawn: sizes in points (the floating
// label's in pixels), for rows first..last. Together they cover every row
// once; rows drawn only inside a composed text have no sizes of their own.
struct RowSizes {
  int first, last;
  std::vector<int> points;
  bool pixels = false;
};
const std::vector<RowSizes>& TextRowSizes();

// The face a text is drawn in, as TForm1::FontFor chooses it.
inline platform::Script FaceOf(Language language, const std::string& utf8) {
  return InLatinFace(language, utf8) ? platform::Script::Latin : platform::Script::Japanese;
}

std::vector<DrawnText> DrawnTexts();
// What a game in one language draws: the page fetches only these glyphs.
std::vector<DrawnText> DrawnTexts(Language language);

}  // namespace gorimon
