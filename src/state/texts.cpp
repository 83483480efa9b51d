// The texts, Japanese then English. The Japanese byte lengths in code page
// 932 are checked by the tests; the English texts are plain ASCII, drawn in
// a Latin face, and each is measured against the box it must fit.
#include "state/texts.h"

namespace gorimon {

std::optional<Language> LanguageFromTag(std::string_view tag) {
  for (int i = 0; i < kLanguageCount; ++i)
    if (tag == LanguageTag(static_cast<Language>(i))) return static_cast<Language>(i);
  return std::nullopt;
}

const char* LanguageTag(Language language) { return language == Language::English ? "en" : "ja"; }

const TextRow kTexts[kTextRowCount] = {
    // Item names (each in its own column of the order balloon), then the
    // three request words.
    {"み そ ", "Miso"},                // 0: 6 bytes
    {"バター", "Butter"},              // 1: 6 bytes
    {"ﾁｬｰｼｭｰ", "Pork"},                // 2: 6 bytes
    {"ね ぎ ", "Onion"},               // 3: 6 bytes
    {"餃 子 ", "Gyoza"},               // 4: 6 bytes
    {"コーン", "Corn"},                // 5: 6 bytes
    {"ｼｰﾌｰﾄﾞ", "Clams"},               // 6: 6 bytes
    {"ラーメン", "Ramen"},             // 7: 8 bytes
    {"ちょうだい", "Pretty please!"},  // 8: 10 bytes
    {"くれ！", "Gimme!"},              // 9: 6 bytes
    {"ください", "Please!"},           // 10: 8 bytes
    // The day intros' story lines, days 1 to 5 and on.
    {"おやじのラーメン屋本日開店！？", "The old man's ramen shop opens today?!"},            // 11: 30 bytes
    {"おやじの店に行列が！？", "A queue at the old man's shop?!"},                           // 12: 22 bytes
    {"夜空にひときわ輝く星 あれがラーメンの星だ", "See that bright star? The Ramen Star!"},  // 13: 41 bytes
    {"日増しに行列が長くなってるぞ！", "The queue grows longer every day!"},                 // 14: 30 bytes
    {"おやじの店って旨いのか？？", "Is the old man's ramen that good??"},                    // 15: 26 bytes
    // The tutorial's balloons: upper lines by step (16..42), then lower
    // lines (43..69). An empty upper line means no balloon at that step.
    {"", ""},                                                    // 16: 0 bytes
    {"わしはごりもんなのだ", "I am Gorimon!"},                   // 17: 20 bytes
    {"苦節３０年 ようやく", "After 30 hard years"},              // 18: 19 bytes
    {"今日はその開店日なのだ", "And today it opens!"},           // 19: 22 bytes
    {"", ""},                                                    // 20: 0 bytes
    {"紹介しよう", "Let me introduce"},                          // 21: 10 bytes
    {"彼らは、具の調理担当なのだ", "They cook the toppings."},   // 22: 26 bytes
    {"若いほうはわしのせがれだ", "The young one is my son."},    // 23: 24 bytes
    {"店が狭いもんで、よく", "The shop is so small,"},           // 24: 20 bytes
    {"", ""},                                                    // 25: 0 bytes
    {"この店の売りは", "What we're famous for"},                 // 26: 14 bytes
    {"注文の具を一つ一つ", "Collect each topping"},              // 27: 18 bytes
    {"注文にない具は取れなく", "Toppings nobody ordered"},       // 28: 22 bytes
    {"もし『みそﾁｬｰｼｭｰラーメン』", "Say a customer orders"},     // 29: 26 bytes
    {"", ""},                                                    // 30: 0 bytes
    {"", ""},                                                    // 31: 0 bytes
    {"", ""},                                                    // 32: 0 bytes
    {"", ""},                                                    // 33: 0 bytes
    {"", ""},                                                    // 34: 0 bytes
    {"", ""},                                                    // 35: 0 bytes
    {"", ""},                                                    // 36: 0 bytes
    {"", ""},                                                    // 37: 0 bytes
    {"・・・という風に、", "...see? Just like that:"},           // 38: 18 bytes
    {"移動は、カーソル(矢印)キー", "Walk with the arrow keys"},  // 39: 26 bytes
    {"店内４隅にはワープゾーンが", "There are warp zones in"},   // 40: 26 bytes
    {"店を繁盛させてくれ！", "Make my shop a hit!"},             // 41: 20 bytes
    {"", ""},                                                    // 42: 0 bytes
    {"", ""},                                                    // 43: 0 bytes
    {"", ""},                                                    // 44: 0 bytes
    {"自分の店をもったのだ", "I've got my own shop!"},           // 45: 20 bytes
    {"", ""},                                                    // 46: 0 bytes
    {"", ""},                                                    // 47: 0 bytes
    {"店のスタッフなのだ", "my staff!"},                         // 48: 18 bytes
    {"", ""},                                                    // 49: 0 bytes
    {"", ""},                                                    // 50: 0 bytes
    {"ぶつかりそうになるのだ", "we keep nearly colliding!"},     // 51: 22 bytes
    {"", ""},                                                    // 52: 0 bytes
    {"ラーメンの種類が豊富なこと", "is our huge ramen menu!"},   // 53: 26 bytes
    {"トッピングしていくのだ", "the customer orders!"},          // 54: 22 bytes
    {"なっとる", "can't be picked up."},                         // 55: 8 bytes
    {"が注文されたら・・・", "Miso Pork Ramen..."},              // 56: 20 bytes
    {"", ""},                                                    // 57: 0 bytes
    {"", ""},                                                    // 58: 0 bytes
    {"", ""},                                                    // 59: 0 bytes
    {"", ""},                                                    // 60: 0 bytes
    {"", ""},                                                    // 61: 0 bytes
    {"", ""},                                                    // 62: 0 bytes
    {"", ""},                                                    // 63: 0 bytes
    {"", ""},                                                    // 64: 0 bytes
    {"具を選んでけばいいんだ", "pick the right toppings!"},      // 65: 22 bytes
    {"かテンキー(2,4,6,8)", "or keypad 2, 4, 6, 8."},            // 66: 19 bytes
    {"あるので上手く使うのじゃ", "all 4 corners. Use them!"},    // 67: 24 bytes
    {"", ""},                                                    // 68: 0 bytes
    {"", ""},                                                    // 69: 0 bytes

    // kGameName ..
    {"ごりもんのラーメン屋", "Gorimon's Ramen Shop"},
    {"ごりもんのこだわりの一品 行列の出来るラーメン屋", "Gorimon's pride: ramen worth queuing for"},
    {"PRODUCED BY DORIVANKO", "PRODUCED BY DORIVANKO"},
    {"ごりもんの", "ごりもんの"},
    {"ラーメン屋", "ラーメン屋"},
    {"", "Gorimon's Ramen Shop"},
    {"[SPACE] 説明をみる", "[SPACE] How to play"},
    {"[ENTER] ゲームを始める", "[ENTER] Let's play!"},
    {"ver 1.1", "ver 1.1"},
    {"Windows 95/98/ME/XP対応", "for Windows 95/98/ME/XP"},
    {"開店　第", "Day "},
    {"日目", ": we're open!"},
    {"SCORE  ", "SCORE  "},
    {"HIGH SCORE  ", "HIGH SCORE  "},
    {"HIGH ", "HIGH "},
    {"一丁あがり", "Order up!"},
    {" ＧＡＭＥ ＯＶＥＲ", " ＧＡＭＥ ＯＶＥＲ"},
    {"　　Ｃ Ｌ Ｅ Ａ Ｒ", "　　Ｃ Ｌ Ｅ Ａ Ｒ"},
    {"Ｐ Ａ Ｕ Ｓ Ｅ", "P A U S E"},
    {"［ＥＳＣ］キーで再開します", "Press [ESC] to go on"},
    {"ら   ー   め   ん", "O    P    E    N"},
    {"ごりもんのラーメン屋ゲーム", "Gorimon's Ramen Shop: the game"},
    {" [ENTER]キーでゲームスタート ", " Press [ENTER] to start! "},
};

}  // namespace gorimon
