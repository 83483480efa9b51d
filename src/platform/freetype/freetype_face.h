// The Linux text backend: the Japanese proportional Gothic face IPAPGothic
// (or, for English, the Latin face Liberation Sans), found through
// fontconfig and rendered by FreeType in mono, plus code page 932 through
// glibc iconv.
#pragma once

#include <memory>
#include <string>

#include "platform/text.h"

namespace platform {

// Finds the face through fontconfig; throws FontError naming the package to
// install if no face of that script exists.
std::unique_ptr<TextBackend> OpenFreeTypeFace(Script script = Script::Japanese);

// Code page 932 through glibc iconv.
//   CP932 bytes to UTF-32; bytes that do not decode become '?'.
std::u32string decodeCp932(const std::string& sjis);
//   UTF-8 to CP932 bytes; throws std::runtime_error if something cannot map.
std::string toCp932(const std::string& utf8);

// The system font as a ready Font.
inline std::unique_ptr<Font> OpenSystemFont(Script script = Script::Japanese) {
  return std::make_unique<Font>(OpenFreeTypeFace(script));
}

}  // namespace platform
