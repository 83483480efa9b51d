// Build step: renders every glyph the game draws, in the Japanese face and
// in the Latin face of the English texts, with the Linux text backend into
// the glyph file that the browser build reads.
// Usage: make_glyphs OUTPUT-FILE
#include <cstdio>
#include <exception>
#include <fstream>

#include "platform/freetype/freetype_face.h"
#include "platform/glyphfile/glyph_file.h"
#include "state/drawn_texts.h"

namespace {

// What the game draws in one face, as the glyph file asks for it.
std::vector<platform::GlyphRequest> GlyphRequests(platform::Script face) {
  std::vector<platform::GlyphRequest> out;
  for (const gorimon::DrawnText& t : gorimon::DrawnTexts())
    if (t.face == face) out.push_back({platform::DecodeUtf8(t.utf8), t.ppems});
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_glyphs OUTPUT-FILE\n");
    return 2;
  }
  try {
    using platform::Script;
    auto japanese = platform::OpenFreeTypeFace(Script::Japanese);
    auto latin = platform::OpenFreeTypeFace(Script::Latin);
    std::string bytes = platform::MakeGlyphFile({
        {Script::Japanese, japanese.get(), GlyphRequests(Script::Japanese)},
        {Script::Latin, latin.get(), GlyphRequests(Script::Latin)},
    });
    std::ofstream out(argv[1], std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      std::fprintf(stderr, "make_glyphs: cannot write %s\n", argv[1]);
      return 1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_glyphs: %s\n", e.what());
    return 1;
  }
  return 0;
}
