// One proof in a process of its own, as a server worker runs it, with the
// text backend named: which starts and runs a proof faster, the glyph file
// or FreeType with fontconfig? Time it whole (farm-bench), the two in turn:
//   proof_font glyphs|freetype GLYPH-FILE RECORDING
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <sstream>

#include "host/server/proof.h"
#include "platform/freetype/freetype_face.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: proof_font glyphs|freetype GLYPH-FILE RECORDING\n");
    return 2;
  }
  std::ifstream in(argv[3], std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  const bool freetype = std::strcmp(argv[1], "freetype") == 0;
  const std::string glyphs = argv[2];
  const gorimon::ProofResult r = gorimon::ProveRecording(bytes.str(), [&](std::string* error) {
    if (!freetype) return gorimon::OpenGlyphFont(glyphs, error);
    try {
      return platform::OpenSystemFont(platform::Script::Japanese);
    } catch (const std::exception& e) {
      *error = e.what();
      return std::unique_ptr<platform::Font>();
    }
  });
  std::printf("%s", gorimon::EncodeProof(r).c_str());
  return r.kind == gorimon::ProofResult::kProven ? 0 : 1;
}
