// The page host: the game in a browser canvas. The game is a live game
// (host/live_game.h), as in the window: what it received is recorded and
// replays to the same game, here or on Linux; a recording can be watched in
// the canvas too. Between ticks the page sleeps in one setTimeout (nothing
// runs at a menu that waits). Keys and focus come through html5.h; the
// canvas, sound, gamepads, loading, the language, the browser's storage and
// the recordings' files are web/page.js, reached through web/page_lib.js.
#include <emscripten.h>
#include <emscripten/eventloop.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <utility>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "form/tform1.h"
#include "form/view.h"
#include "host/live_game.h"
#include "host/live_texts.h"
#include "host/player_name.h"
#include "host/replay/replay.h"
#include "host/settings.h"
#include "host/view_update.h"
#include "host/web/page_fame.h"
#include "host/web/page_high_score.h"
#include "host/web/page_input.h"
#include "platform/glyphfile/glyph_file.h"

extern "C" {
// web/page_lib.js
void gorimon_present(const void* rgba, const int32_t* rects, int count);  // rects: x, y, width, height
void gorimon_play_cue(const char* name);
void gorimon_set_title(const char* utf8);
void gorimon_shot(const char* path);
void gorimon_replay_done(int status, const char* message);
void gorimon_trace(const char* text, int length);           // the next piece of a replay's trace
int gorimon_script_read(char* buffer, int length, int at);  // a script's bytes from `at`, 0 at its end
void gorimon_toggle_fullscreen();
char* gorimon_storage_get(const char* key);  // malloc'd, or null
int gorimon_storage_set(const char* key, const char* value);
void gorimon_sound(int muted, int volume, double gain);  // the level now, and the samples' factor
// What goes over the canvas: the watching (LiveOverlay::Watch) at `speed`,
// the badge's and the note's words, the card, a menu waiting for Enter.
void gorimon_overlay(int watch, int speed, const char* badge, const char* note, int card, int menuWaiting);
// A game of the player's own ended (score, day, its start and length on the
// recording's clock, the recording of the run up to its end): the page
// enters it in its hall of fame if it earns a place.
void gorimon_game_ended(int score, int day, double startMs, double lengthMs, const char* recording);
// Keeps the recording of the game that set the high score (the page's
// IndexedDB; a write that fails is said on the page).
void gorimon_keep_best(const char* recording);
}

namespace gorimon {

namespace {

class PageSound : public platform::Sound {
 public:
  void play(const std::string& name) override { gorimon_play_cue(name.c_str()); }
};

// Puts the picture on the canvas: only the rectangles that changed (the
// 16 x 16 tiles drawn on, the floating label), as the window host sends them.
// The canvas reads the picture in place, through an ImageData on the
// module's memory: an opaque view (R, G, B, 0xFF in memory).
class Canvas {
 public:
  void show(const platform::Surface& view, const std::vector<platform::Rect>& rects) {
    rects_.clear();
    for (const platform::Rect& r : rects)
      rects_.insert(rects_.end(), {r.left, r.top, r.right - r.left, r.bottom - r.top});
    if (!rects.empty()) gorimon_present(view.pixels(), rects_.data(), static_cast<int>(rects.size()));
  }

 private:
  std::vector<int32_t> rects_;  // x, y, width, height
};

constexpr const char* kHighScoreKey = "gorimon.highScore";
// The page's settings, as the window's file (host/settings.h): the sound's.
// The language has its own key, which web/layout.js reads before anything.
constexpr const char* kSettingsKey = "gorimon.settings";

// The high score in localStorage (read at once as the game starts, as
// before); the games that enter the hall of fame go to the page, which keeps
// them in IndexedDB.
class PageStore : public PageHighScore {
 public:
  using PageHighScore::PageHighScore;
  void enterFame(const EndedGame& g) override {
    const std::string recording = g.recording();
    gorimon_game_ended(g.score, g.day, static_cast<double>(g.startMs), static_cast<double>(g.lengthMs),
                       recording.c_str());
  }
};

struct Page {
  Language language = Language::Japanese;
  std::unique_ptr<platform::Font> font;
  std::unique_ptr<platform::Font> latinFont;  // English only
  PageSound sound;
  std::unique_ptr<std::ostringstream> liveTrace;  // ?trace: the live game's, for the tests
  std::optional<PageStore> highScore;
  std::optional<LiveGame> game;
  Canvas canvas;
  ViewUpdate update{true};
  bool redraw = false;  // the canvas lost what it showed
  long timeout = 0;
  std::string title;
  std::string recording;  // what page_recording last handed out
  LiveOverlay overlay;
  bool overlaySent = false;
};

Page* page = nullptr;  // the one page, for the browser's callbacks
std::string lastError;

int64_t Now() { return static_cast<int64_t>(emscripten_get_now()); }
LiveGame& Game() { return *page->game; }

// Presents what changed, as the window does; nothing when nothing did.
void Present() {
  const bool newGame = Game().takeNewPicture();
  const bool whole = std::exchange(page->redraw, false) || newGame;
  const std::vector<platform::Rect>& rects = page->update.update(Game().form(), whole);
  page->canvas.show(page->update.view(), rects);
  if (std::string title = Game().title(); title != page->title) {
    page->title = title;
    gorimon_set_title(title.c_str());
  }
  const LiveOverlay o = Game().overlay(Now());
  if (!page->overlaySent || !(o == page->overlay)) {
    page->overlay = o;
    page->overlaySent = true;
    gorimon_overlay(o.watch, o.speed, o.badge.c_str(), o.note.c_str(), o.card, o.menuWaiting);
  }
}

std::string StorageGet(const char* key) {
  std::string text;
  if (char* p = gorimon_storage_get(key)) {
    text = p;
    std::free(p);
  }
  return text;
}

// The sound as the page last left it; a stored value that is none, one
// warning (the browser's console) and the default.
SoundLevel KeptSound() {
  std::string warning;
  const Settings s = ReadSettings(StorageGet(kSettingsKey), &warning);
  if (!warning.empty()) std::cerr << "gorimon: the settings kept in this browser: " << warning << "\n";
  return s.sound;
}

void KeepSound(SoundLevel level) {
  Settings s;
  s.sound = level;
  gorimon_storage_set(kSettingsKey, WriteSettings(s, StorageGet(kSettingsKey), {"muted", "volume"}).c_str());
  gorimon_sound(level.muted, level.volume, level.gain());
}

void Pump();

void OnTimeout(void*) {
  page->timeout = 0;
  Pump();
}

// One timeout for the next due tick (or recording line), none when nothing
// runs.
void Arm() {
  if (page->timeout) emscripten_clear_timeout(page->timeout);
  page->timeout = 0;
  if (const std::optional<int64_t> next = Game().nextDue())
    page->timeout = emscripten_set_timeout(OnTimeout, static_cast<double>(std::max<int64_t>(0, *next - Now())), nullptr);
}

// Runs what is due now, presents, sleeps until the next.
void Pump() {
  Game().advance(Now());
  Present();
  Arm();
}

EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* e, void*) {
  const bool down = type == EMSCRIPTEN_EVENT_KEYDOWN;
  if (PageFullscreenToggle(e->code, e->altKey)) {
    if (down && !e->repeat) gorimon_toggle_fullscreen();
    return EM_TRUE;
  }
  const PageHeld held = PageHeldKey(e->code);
  const int ch = PageTypedChar(e->code);
  if (held.vk < 0 && ch < 0) {
    const std::optional<LiveCommand> c = PageCommand(e->code, e->key, e->ctrlKey || e->altKey || e->metaKey);
    const bool repeats = c == LiveCommand::Louder || c == LiveCommand::Quieter;
    if (c && down && (!e->repeat || repeats) && Game().command(Now(), *c)) Pump();
    return c.has_value();
  }
  Game().hold(Now(), held.vk, down, held.alias);
  if (down) Game().type(Now(), ch, e->repeat != 0);  // key repeat included
  Pump();
  return EM_TRUE;  // the game's keys never scroll the page
}

// As a window that gets or loses the focus.
void SetFocus(bool on) {
  if (Game().focus(Now(), on)) Pump();
}

EM_BOOL OnBlur(int, const EmscriptenFocusEvent*, void*) {
  SetFocus(false);
  return EM_FALSE;
}

EM_BOOL OnFocus(int, const EmscriptenFocusEvent*, void*) {
  SetFocus(true);
  return EM_FALSE;
}

EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void*) {
  if (e->hidden) SetFocus(false);
  return EM_FALSE;
}

// A replay's trace, handed to the page a piece at a time: the module never
// holds all of a long one.
class TraceToPage : public std::streambuf {
 public:
  TraceToPage() { setp(buf_, buf_ + sizeof buf_); }
  ~TraceToPage() override { sync(); }
  TraceToPage(const TraceToPage&) = delete;
  TraceToPage& operator=(const TraceToPage&) = delete;

 protected:
  int_type overflow(int_type c) override {
    sync();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  int sync() override {
    if (pptr() > pbase()) gorimon_trace(pbase(), static_cast<int>(pptr() - pbase()));
    setp(buf_, buf_ + sizeof buf_);
    return 0;
  }

 private:
  char buf_[1 << 16];
};

// The script the page holds (page.js keeps its bytes while it is read),
// read from its start by each reader.
ScriptSource PageScriptBytes() {
  return [at = 0](char* buf, size_t n) mutable -> ssize_t {
    const int got = gorimon_script_read(buf, static_cast<int>(std::min<size_t>(n, 1 << 20)), at);
    at += got;
    return got;
  };
}

// Checks the whole script the page holds, as replay mode does before it
// runs anything; false with the message in `message`.
bool CheckPageScript(std::string* message) {
  ScriptReader reader(PageScriptBytes(), kScriptLimits);
  while (reader.next()) {
  }
  if (!reader.failed()) return true;
  *message = "line " + std::to_string(reader.error().lineNumber) + ": " + reader.error().message;
  return false;
}

// The checked script again, a line at a time.
NextScriptLine PageScriptLines() {
  auto reader = std::make_shared<ScriptReader>(PageScriptBytes(), kScriptLimits);
  return [reader]() { return reader->next(); };
}

// A string as a JSON string: quotes, backslashes and controls escaped.
std::string Json(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\u%04x", static_cast<unsigned>(c));
      out += hex;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// A script held in memory, read from its start.
ScriptSource TextSource(const std::string& text) {
  return [&text, at = size_t(0)](char* buf, size_t n) mutable -> ssize_t {
    const size_t got = std::min(n, text.size() - at);
    std::copy_n(text.data() + at, got, buf);
    at += got;
    return static_cast<ssize_t>(got);
  };
}

// A string handed back to the page: valid until the next one.
const char* Answer(std::string text) {
  static std::string answer;
  answer = std::move(text);
  return answer.c_str();
}

// The page's own name for games played before the player gave one.
std::string DefaultPlayerName() { return page->language == Language::English ? "Player" : "ななし"; }

}  // namespace

}  // namespace gorimon

using gorimon::page;

extern "C" {

// Reads the glyph file: the Japanese face, and for English (`english` not
// 0) the Latin face too. Null, or a message for the page to show.
EMSCRIPTEN_KEEPALIVE const char* page_open_font(const char* bytes, int length, int english) {
  using namespace gorimon;
  const std::string file(bytes, static_cast<size_t>(length));
  const std::string name = english ? "gorimon-en.glyphs" : "gorimon-ja.glyphs";
  std::string error;
  auto backend = platform::GlyphFileBackend::Read(file, &error, platform::Script::Japanese, name);
  std::unique_ptr<platform::GlyphFileBackend> latin;
  if (backend && english) latin = platform::GlyphFileBackend::Read(file, &error, platform::Script::Latin, name);
  if (!backend || (english && !latin)) {
    lastError = error;
    return lastError.c_str();
  }
  if (!page) page = new Page;
  page->language = english ? Language::English : Language::Japanese;
  page->font = std::make_unique<platform::Font>(std::move(backend));
  if (latin) page->latinFont = std::make_unique<platform::Font>(std::move(latin));
  return nullptr;
}

// Starts the game on the page's clock, from the high score the browser
// kept; with `keepTrace`, the live game's trace is kept for page_live_trace.
EMSCRIPTEN_KEEPALIVE void page_play(int keepTrace) {
  using namespace gorimon;
  page->highScore.emplace(
      [] {
        std::optional<std::string> text;
        if (char* p = gorimon_storage_get(kHighScoreKey)) {
          text = p;
          std::free(p);
        }
        return text;
      },
      [](const std::string& text) { return gorimon_storage_set(kHighScoreKey, text.c_str()) != 0; }, std::cerr,
      [](const std::string& recording) {
        gorimon_keep_best(recording.c_str());
        return true;
      });
  if (keepTrace) page->liveTrace = std::make_unique<std::ostringstream>();
  const SoundLevel sound = KeptSound();
  page->game.emplace(LiveSetup{*page->font, page->latinFont.get(), page->sound, page->language, 1024, 768,
                               &*page->highScore, page->liveTrace.get(), "the page", sound});
  Game().onSound = KeepSound;
  gorimon_sound(sound.muted, sound.volume, sound.gain());
  const char* window = EMSCRIPTEN_EVENT_TARGET_WINDOW;
  emscripten_set_keydown_callback(window, nullptr, EM_FALSE, OnKey);
  emscripten_set_keyup_callback(window, nullptr, EM_FALSE, OnKey);
  emscripten_set_blur_callback(window, nullptr, EM_FALSE, OnBlur);
  emscripten_set_focus_callback(window, nullptr, EM_FALSE, OnFocus);
  emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, OnVisibility);
  Game().play(Now());
  Pump();
}

// The page is being left or hidden (a hidden page may never come back): the
// high score is saved, as the window host saves it at exit, and with it the
// recording of the best game.
EMSCRIPTEN_KEEPALIVE void page_leaving() {
  if (page && page->game) gorimon::Game().saveNow();
}

// A gamepad's state (standard layout) whenever it changes.
EMSCRIPTEN_KEEPALIVE void page_pad(uint32_t buttons, double stickX, double stickY) {
  using namespace gorimon;
  if (page && page->game && Game().pad(Now(), buttons, stickX, stickY)) Pump();
}

// The recording of the game played so far, as a replay script ended now.
EMSCRIPTEN_KEEPALIVE const char* page_recording() {
  if (!page || !page->game) return "";
  page->recording = gorimon::Game().recording();
  return page->recording.c_str();
}

// The live game's trace so far (page_play with keepTrace).
EMSCRIPTEN_KEEPALIVE const char* page_live_trace() {
  static std::string trace;
  trace = page && page->liveTrace ? page->liveTrace->str() : std::string();
  return trace.c_str();
}

// Watches a recording (its bytes come through gorimon_script_read, and
// page.js keeps them while it plays) in place of the game, from the first
// game that starts at `fromMs` or later (0: from its start): null, or the
// message that says what is wrong with it.
EMSCRIPTEN_KEEPALIVE const char* page_watch(double fromMs) {
  using namespace gorimon;
  if (!CheckPageScript(&lastError)) return lastError.c_str();
  Game().watch(Now(), PageScriptLines(), static_cast<int64_t>(fromMs));
  Pump();
  return nullptr;
}

// The page's buttons, as the keys (LiveCommand's numbers): the card, the
// sound, the watching's speeds and next game.
EMSCRIPTEN_KEEPALIVE void page_command(int c) {
  using namespace gorimon;
  if (page && page->game && Game().command(Now(), static_cast<LiveCommand>(c))) Pump();
}

// The sound set from the page's controls.
EMSCRIPTEN_KEEPALIVE void page_set_sound(int muted, int volume) {
  using namespace gorimon;
  if (!page || !page->game) return;
  Game().setSound(Now(), SoundLevel{muted != 0, volume});
  Pump();
}

// Back to a game of the player's own, from watching.
EMSCRIPTEN_KEEPALIVE void page_play_again() {
  using namespace gorimon;
  if (!page || !page->game) return;
  Game().play(Now());
  Pump();
}

// The how-to-play card's words in the page's language, as JSON: title,
// rules, items (name as the balloon writes it, gloss), keys, close.
EMSCRIPTEN_KEEPALIVE const char* page_card() {
  using namespace gorimon;
  static std::string json;
  const Language l = page->language;
  const HowToPlayCard& c = In(kHowToPlay, l);
  auto quoted = [](std::string t) {
    std::string out = "\"";
    while (!t.empty() && t.back() == ' ') t.pop_back();
    for (char ch : t) {
      if (ch == '"' || ch == '\\') out += '\\';
      out += ch;
    }
    return out + "\"";
  };
  json = "{\"title\":" + quoted(c.title) + ",\"rules\":[";
  for (size_t i = 0; i < c.rules.size(); ++i) json += (i ? "," : "") + quoted(c.rules[i]);
  json += "],\"items\":[";
  for (int i = 0; i < kItemCount; ++i)
    json += std::string(i ? "," : "") + "{\"name\":" + quoted(TextUtf8(kTextItemNames + i, l)) +
            ",\"gloss\":" + quoted(c.itemGlosses[static_cast<size_t>(i)]) + "}";
  json += "],\"keys\":[";
  for (size_t i = 0; i < c.pageKeys.size(); ++i) json += (i ? "," : "") + quoted(c.pageKeys[i]);
  json += "],\"close\":" + quoted(c.pageClose) + "}";
  return json.c_str();
}

// The eight items' pictures side by side, 256 x 32 RGBA, from the game's
// own sheet.
EMSCRIPTEN_KEEPALIVE const uint32_t* page_items_picture() {
  using namespace gorimon;
  static std::vector<uint32_t> rgba;
  if (!page || !page->game) return nullptr;
  const platform::Surface& sheet = Game().form().Image2.canvas;
  rgba.assign(size_t(32) * kItemCount * 32, 0);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32 * kItemCount; ++x)
      rgba[static_cast<size_t>(y) * 32 * kItemCount + x] = sheet.pixel(32 * kItemPictureOffset + x, y) | 0xFF000000u;
  return rgba.data();
}

// The canvas lost its pixels (a lost context that came back): all of the
// picture again.
EMSCRIPTEN_KEEPALIVE void page_redraw() {
  if (!page || !page->game) return;
  page->redraw = true;
  gorimon::Pump();
}

// The picture the game shows now, composed afresh, as RGBA (tests compare
// it with the canvas, which got only what changed).
EMSCRIPTEN_KEEPALIVE const uint32_t* page_view() {
  using namespace gorimon;
  static platform::Surface view;
  static std::vector<uint32_t> rgba;
  if (!page || !page->game) return nullptr;
  ComposeView(Game().form(), view);
  rgba.resize(static_cast<size_t>(kViewWidth) * kViewHeight);
  for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = view.pixels()[i] | 0xFF000000u;
  return rgba.data();
}

// Runs a replay script (its bytes come through gorimon_script_read) on a
// virtual clock, as replay mode does; `shot` lines put the picture on the
// canvas and hand it to the page, the trace goes to the page a piece at a
// time. Like replay mode, it never reads or saves the high score.
EMSCRIPTEN_KEEPALIVE void page_replay() {
  using namespace gorimon;
  std::string message;
  if (!CheckPageScript(&message)) {
    gorimon_replay_done(2, message.c_str());
    return;
  }
  TraceToPage traceBuf;
  std::ostream trace(&traceBuf);
  std::ostringstream err;
  platform::SilentSound silent;
  GameSession session(*page->font, silent, &trace, page->language, page->latinFont.get());
  // What the window shows, opaque, all of it.
  auto showAll = [](const platform::Surface& view) {
    static platform::Surface opaque;
    opaque = view;
    for (int i = 0; i < kViewWidth * kViewHeight; ++i) opaque.pixels()[i] |= 0xFF000000u;
    page->canvas.show(opaque, {{0, 0, kViewWidth, kViewHeight}});
  };
  auto shot = [&](const platform::Surface& view, const std::string& path, std::string*) {
    showAll(view);
    gorimon_shot(path.c_str());
    return true;
  };
  int status = RunScript(session, PageScriptLines(), shot, err);
  trace.flush();
  showAll(session.view());
  gorimon_set_title(session.form().Caption.c_str());
  gorimon_replay_done(status, err.str().c_str());
}

// The hall of fame (host/web/page_fame.h). The page keeps the table's text
// (`stored`, empty when there is none yet) and the recordings in IndexedDB
// and hands the text in; these answer with the rules, keeping nothing.

// Where a game with `score` would enter the table now: 1 to 10, or 0.
EMSCRIPTEN_KEEPALIVE int page_fame_rank(const char* stored, int score) {
  using namespace gorimon;
  std::string warning;
  return FameRank(StoredFame(stored, &warning), score);
}

// The game entered into the stored table: {"text", "rank", "dropped": [ids],
// "warning"}; rank 0 when it did not enter (the text unchanged).
EMSCRIPTEN_KEEPALIVE const char* page_fame_enter(const char* stored, const char* id, const char* name, int score,
                                                 int day, double when, double lengthMs, double startMs) {
  using namespace gorimon;
  FameEntry e;
  e.score = score;
  e.day = day;
  e.when = static_cast<int64_t>(when);
  e.lengthMs = static_cast<int64_t>(lengthMs);
  e.startMs = static_cast<int64_t>(startMs);
  e.recording = id;
  e.name = *name ? name : DefaultPlayerName();
  std::string warning;
  const FameChange c = EnterStoredFame(stored, std::move(e), &warning);
  std::string json = "{\"text\":" + Json(c.text) + ",\"rank\":" + std::to_string(c.rank) + ",\"dropped\":[";
  for (size_t i = 0; i < c.dropped.size(); ++i) json += (i ? "," : "") + Json(c.dropped[i]);
  return Answer(json + "],\"warning\":" + Json(warning) + "}");
}

// The table for the panel: {"entries": [{"score", "day", "date", "length",
// "startMs", "id", "name"}], "warning"}, best first.
EMSCRIPTEN_KEEPALIVE const char* page_fame_list(const char* stored) {
  using namespace gorimon;
  std::string warning;
  const std::vector<FameEntry> table = StoredFame(stored, &warning);
  std::string json = "{\"entries\":[";
  for (size_t i = 0; i < table.size(); ++i) {
    const FameEntry& e = table[i];
    json += std::string(i ? "," : "") + "{\"score\":" + std::to_string(e.score) + ",\"day\":" + std::to_string(e.day) +
            ",\"date\":" + Json(FameDate(e.when)) + ",\"length\":" + Json(FameLength(e.lengthMs)) +
            ",\"startMs\":" + std::to_string(e.startMs) + ",\"id\":" + Json(e.recording) + ",\"name\":" + Json(e.name) +
            "}";
  }
  return Answer(json + "],\"warning\":" + Json(warning) + "}");
}

// The stored table with the games played before the player gave a name
// (under the page's default name, in either language) under `name`.
EMSCRIPTEN_KEEPALIVE const char* page_fame_rename(const char* stored, const char* name) {
  using namespace gorimon;
  std::string warning, text = stored;
  for (const char* unnamed : {"ななし", "Player"}) text = RenameInFame(text, unnamed, name, &warning);
  return Answer(text);
}

// A name as the boards take it: {"name"} as kept, or {"error"} in words.
EMSCRIPTEN_KEEPALIVE const char* page_check_name(const char* name) {
  using namespace gorimon;
  std::string shown, error;
  if (!NormalisePlayerName(name, &shown, &error)) return Answer("{\"error\":" + Json(error) + "}");
  return Answer("{\"name\":" + Json(shown) + "}");
}

// The first table of a page that kept its high score and best game before
// it had a hall of fame (localStorage's texts, `high` and `best`, empty when
// none): that game as its entry, found by replaying its recording (its day,
// start and length), ended `now` (seconds) unless its recording says when.
// {"text", "id"}: id empty when the entry has no recording to keep; text
// an empty table when there is no score.
EMSCRIPTEN_KEEPALIVE const char* page_fame_first(const char* high, const char* best, double now) {
  using namespace gorimon;
  std::vector<FameEntry> table;
  std::string id;
  const std::optional<int> score = ParseHighScore(high);
  if (score && *score > 0) {
    FameEntry e;
    e.score = *score;
    e.when = static_cast<int64_t>(now);
    e.name = DefaultPlayerName();
    e.recording = "kept-best";
    const std::string recording = best;
    ScriptReader check(TextSource(recording), kScriptLimits);
    while (check.next()) {
    }
    if (!recording.empty() && !check.failed()) {
      auto reader = std::make_shared<ScriptReader>(TextSource(recording), kScriptLimits);
      platform::SilentSound silent;
      GameSession session(*page->font, silent, nullptr, page->language, page->latinFont.get());
      if (std::optional<RecordedGame> g = FindEndedGame(
              session, [reader] { return reader->next(); }, *score)) {
        e.day = g->day;
        e.startMs = g->startMs;
        e.lengthMs = g->endMs - g->startMs;
        if (std::optional<int64_t> began = RecordingDate(recording)) e.when = *began + g->endMs / 1000;
        id = e.recording;
      }
    }
    table.push_back(std::move(e));
  }
  return Answer("{\"text\":" + Json(FormatFame(table)) + ",\"id\":" + Json(id) + "}");
}

}  // extern "C"
