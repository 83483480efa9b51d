#include "support.h"

#include "platform/freetype/freetype_face.h"

namespace gorimon::test {

platform::Font& SharedFont() {
  static std::unique_ptr<platform::Font> font = platform::OpenSystemFont();
  return *font;
}

void Game::startPlay() {
  runTo(6160);  // 32 title ticks, then two banners of 74 ticks
  session.key(13);
  runTo(session.now() + 4000);  // the intro's 40 ticks; play starts
}

}  // namespace gorimon::test
