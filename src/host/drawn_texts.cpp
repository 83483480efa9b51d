#include "host/drawn_texts.h"

#include <initializer_list>

#include "form/tform1.h"

namespace gorimon {

namespace {

std::vector<int> Points(std::initializer_list<int> points) {
  std::vector<int> out;
  for (int p : points) out.push_back(platform::pointsToPixels(p));
  return out;
}

}  // namespace

std::vector<DrawnText> DrawnTexts() {
  std::vector<int> banner;  // the zoom banner grows from 1 to 68 points
  for (int p = 1; p <= 68; ++p) banner.push_back(platform::pointsToPixels(p));
  std::vector<DrawnText> out = {
      {kCaptionUtf8, Points({13})},
      {"SCORE  HIGH SCORE  0123456789 ", Points({13})},
      {"∨", Points({18})},
      {"開店　第0123456789日目", Points({30})},
      {"ら   ー   め   ん", Points({19})},
      {"ごりもんのラーメン屋ゲーム", Points({12})},
      {"PRODUCED BY DORIVANKO", Points({10})},
      {" [ENTER]キーでゲームスタート ", Points({17})},
      {"ごりもんのこだわりの一品 行列の出来るラーメン屋", Points({18})},
      {"Ｐ Ａ Ｕ Ｓ Ｅ", Points({40})},
      {"［ＥＳＣ］キーで再開します", Points({20})},
      {"[SPACE] 説明をみる", Points({16, 19})},
      {"[ENTER] ゲームを始める", Points({16, 19})},
      {"ver 1.1", Points({21})},
      {"Windows 95/98/ME/XP対応", Points({12})},
      {" ＧＡＭＥ ＯＶＥＲ", banner},
      {"　　Ｃ Ｌ Ｅ Ａ Ｒ", banner},
      {"ごりもんの", banner},
      {"ラーメン屋", banner},
      {"一丁あがり", {24}},  // the floating label, sized in pixels
  };
  // The text table: orders at 15 and 9 points, story lines at 14.
  for (int i = 0; i < kTextCount; ++i)
    if (const char* t = TextUtf8(i, Language::Japanese); *t) out.push_back({t, Points({9, 14, 15})});
  return out;
}

std::vector<platform::GlyphRequest> GlyphRequests() {
  std::vector<platform::GlyphRequest> out;
  for (const DrawnText& t : DrawnTexts()) out.push_back({platform::DecodeUtf8(t.utf8), t.ppems});
  return out;
}

}  // namespace gorimon
