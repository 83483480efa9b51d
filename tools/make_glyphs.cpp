// Build step: renders every glyph the game draws, in the Japanese face and
// in the Latin face of the English texts, with the Linux text backend into
// the glyph file that the browser build reads. With a language, only what a
// game in that language draws: the page fetches the file of the language
// it shows (a Japanese game needs no Latin face).
// Usage: make_glyphs OUTPUT-FILE [ja|en]
#include <cstdio>
#include <exception>
#include <fstream>
#include <optional>

#include "platform/freetype/freetype_face.h"
#include "platform/glyphfile/glyph_file.h"
#include "state/drawn_texts.h"

namespace {

// What the game draws in one face, as the glyph file asks for it.
std::vector<platform::GlyphRequest> GlyphRequests(const std::vector<gorimon::DrawnText>& drawn, platform::Script face) {
  std::vector<platform::GlyphRequest> out;
  for (const gorimon::DrawnText& t : drawn)
    if (t.face == face) out.push_back({platform::DecodeUtf8(t.utf8), t.ppems});
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<gorimon::Language> language;
  if (argc == 3) language = gorimon::LanguageFromTag(argv[2]);
  if ((argc != 2 && argc != 3) || (argc == 3 && !language)) {
    std::fprintf(stderr, "usage: make_glyphs OUTPUT-FILE [ja|en]\n");
    return 2;
  }
  try {
    using platform::Script;
    const std::vector<gorimon::DrawnText> drawn = language ? gorimon::DrawnTexts(*language) : gorimon::DrawnTexts();
    auto japanese = platform::OpenFreeTypeFace(Script::Japanese);
    std::vector<platform::GlyphFace> faces = {{Script::Japanese, japanese.get(), GlyphRequests(drawn, Script::Japanese)}};
    std::unique_ptr<platform::TextBackend> latin;
    if (language != gorimon::Language::Japanese) {
      latin = platform::OpenFreeTypeFace(Script::Latin);
      faces.push_back({Script::Latin, latin.get(), GlyphRequests(drawn, Script::Latin)});
    }
    std::string bytes = platform::MakeGlyphFile(faces);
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
