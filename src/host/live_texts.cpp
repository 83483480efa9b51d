/*
 * Defines the per-language texts declared in the header: the watching badge's words, the sound
 * note's words and the how-to-play card. Each table has one row per language and is read through
 * In(), which indexes by the Language value, so the rows must stand in the order of those values.
 * The Japanese row comes first and the English row second.
 */
#include "host/live_texts.h"

namespace gorimon {

// Fields follow the struct's order: watching, paused, ended, the speed mark, the window's keys
// while playing, the window's keys once ended, then the page's end keys. The speed mark goes
// before the number in Japanese and after it in English.
const WatchWords kWatchWords[kLanguageCount] = {
    {"録画を再生中", "再生を一時停止中", "再生が終わりました", "×", "1-4: 速さ  N: 次のゲームへ  Esc: 一時停止",
     "Enter: 自分で遊ぶ  Esc: 終わる", "Enter かタップで自分で遊ぶ"},
    {"Watching a recording", "Watching: paused", "The recording has ended", "x", "1-4: speed  N: next game  Esc: pause",
     "Enter: play  Esc: quit", "Enter or a tap: play"},
};

// The volume word is followed by the percentage; the second text stands alone for sound off.
const SoundWords kSoundWords[kLanguageCount] = {
    {"音量 ", "音を消しました (M で戻す)"},
    {"Volume ", "Sound off (M turns it on)"},
};

// Each row gives the title, exactly six rules, one gloss for each of the kItemCount items (the
// last is for the noodles in every order), two lines each of window and page keys, then the
// window's and page's closing lines. Only the window's closing line names F1.
const HowToPlayCard kHowToPlay[kLanguageCount] = {
    {
        "あそびかた",
        {
            "お客さんの注文の具の上を歩いて集めよう。具はひとつ 10 点。",
            "おやじは壁にぶつかるか曲がるまで歩き続ける。",
            "料理人は同じ行か列におやじを見つけると追いかけてくる。",
            "料理人に一度でも触れたらゲームオーバー。",
            "四隅のワープに入ると、反対の隅に出る。",
            "並んだお客さん全員に出したら、その日はクリア。",
        },
        {"みそ", "バター", "チャーシュー", "ねぎ", "ぎょうざ", "コーン", "シーフード (ホタテ)",
         "ラーメン: どの注文にも"},
        {
            "歩く: 矢印キー, W A S D, テンキー 2 4 6 8   はじめる: Enter   ポーズ: Esc",
            "音: M で消す/戻す, - + で音量   全画面: F11   終わる: Ctrl+Q",
        },
        {
            "歩く: 矢印キー, W A S D (タッチ画面では方向パッド)   はじめる: Enter (画面をタップ)",
            "ポーズ: Esc   音: M で消す/戻す, - + で音量   全画面: F11",
        },
        "F1, Esc, Enter でこのカードを閉じる",
        "Esc か Enter でこのカードを閉じる",
    },
    {
        "How to play",
        {
            "Walk onto each topping the customer orders; every one scores 10 points.",
            "The old man keeps walking until he meets a wall or you turn him.",
            "A cook who sees him along a row or a column chases him.",
            "One touch of a cook ends the game.",
            "The warps in the corners take him to the opposite corner.",
            "Serve the whole queue to clear the day.",
        },
        {"miso, soybean paste", "a block of butter", "sliced braised pork", "spring onion", "pan-fried dumplings",
         "sweet corn", "seafood: a scallop", "the noodles, in every order"},
        {
            "Walk: arrow keys, W A S D, keypad 2 4 6 8   Start: Enter   Pause: Esc",
            "Sound: M on/off, - + volume   Fullscreen: F11   Quit: Ctrl+Q",
        },
        {
            "Walk: arrow keys, W A S D (on a touch screen, the pad)   Start: Enter (or tap the picture)",
            "Pause: Esc   Sound: M on/off, - + volume   Fullscreen: F11",
        },
        "F1, Esc or Enter closes this card",
        "Esc or Enter closes this card",
    },
};

}  // namespace gorimon
