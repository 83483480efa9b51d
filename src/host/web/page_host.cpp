// The page host: the game in a browser canvas. The scheduler runs on the
// page's clock with the window host's rules; between ticks the page sleeps in
// one setTimeout (nothing runs at a menu that waits). Keys and focus come
// through html5.h; the canvas, sound, gamepads, loading, the language and
// the browser's storage are web/page.js, reached through web/page_lib.js.
#include <emscripten.h>
#include <emscripten/eventloop.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "form/tform1.h"
#include "form/view.h"
#include "host/replay/replay.h"
#include "host/web/page_high_score.h"
#include "host/web/page_input.h"
#include "host/view_update.h"
#include "platform/glyphfile/glyph_file.h"

extern "C" {
// web/page_lib.js
void gorimon_present(const void* rgba, const int32_t* rects, int count);  // rects: x, y, width, height
void gorimon_play_cue(const char* name);
void gorimon_set_title(const char* utf8);
void gorimon_shot(const char* path);
void gorimon_replay_done(const char* trace, int status, const char* message);
void gorimon_toggle_fullscreen();
char* gorimon_storage_get(const char* key);  // malloc'd, or null
int gorimon_storage_set(const char* key, const char* value);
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
    for (const platform::Rect& r : rects) rects_.insert(rects_.end(), {r.left, r.top, r.right - r.left, r.bottom - r.top});
    if (!rects.empty()) gorimon_present(view.pixels(), rects_.data(), static_cast<int>(rects.size()));
  }

 private:
  std::vector<int32_t> rects_;  // x, y, width, height
};

constexpr const char* kHighScoreKey = "gorimon.highScore";

struct Page {
  Language language = Language::Japanese;
  std::unique_ptr<platform::Font> font;
  std::unique_ptr<platform::Font> latinFont;  // English only
  PageSound sound;
  platform::KeyState keys;
  platform::Scheduler scheduler{4};
  std::unique_ptr<TForm1> form;
  std::optional<PageHighScore> highScore;
  std::optional<HighScoreKeeper> keeper;
  PagePad pad;
  Canvas canvas;
  ViewUpdate update{true};
  bool redraw = false;  // the canvas lost what it showed
  double start = 0;
  long timeout = 0;
  std::string title;
};

Page* page = nullptr;  // the one page, for the browser's callbacks
std::string lastError;

int64_t Now() { return static_cast<int64_t>(emscripten_get_now() - page->start); }

// Presents what changed, as the window does; nothing when nothing did.
void Present() {
  TForm1& f = *page->form;
  const std::vector<platform::Rect>& rects = page->update.update(f, page->redraw);
  page->redraw = false;
  page->canvas.show(page->update.view(), rects);
  if (f.Caption != page->title) {
    page->title = f.Caption;
    gorimon_set_title(page->title.c_str());
  }
}

void Pump();

void OnTimeout(void*) {
  page->timeout = 0;
  Pump();
}

// One timeout for the next due tick, none when nothing runs.
void Arm() {
  if (page->timeout) emscripten_clear_timeout(page->timeout);
  page->timeout = 0;
  if (auto due = page->scheduler.nextDue())
    page->timeout = emscripten_set_timeout(OnTimeout, static_cast<double>(std::max<int64_t>(0, *due - Now())), nullptr);
}

// Runs every tick due now, presents, sleeps until the next.
void Pump() {
  int64_t t = Now();
  page->scheduler.setNow(t);
  while (page->scheduler.runOneDue(t) >= 0) {
  }
  Present();
  page->keeper->update(page->form->GameEnded(), page->form->highScore);
  Arm();
}

void Type(int ch) {
  page->scheduler.setNow(Now());
  page->form->Neryoku(static_cast<uint8_t>(ch));
  Pump();
}

EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* e, void*) {
  const bool down = type == EMSCRIPTEN_EVENT_KEYDOWN;
  if (PageFullscreenToggle(e->code, e->altKey)) {
    if (down && !e->repeat) gorimon_toggle_fullscreen();
    return EM_TRUE;
  }
  int vk = PageVirtualKey(e->code);
  if (vk >= 0) page->keys.set(vk, down);
  int ch = PageTypedChar(e->code);
  if (down && ch >= 0) Type(ch);  // key repeat included
  return vk >= 0 || ch >= 0;      // the game's keys never scroll the page
}

// As a window that loses focus: the game pauses at its next tick, and keys
// released elsewhere never come back up here.
void LoseFocus() {
  page->form->Active = false;
  page->keys.releaseAll();
  page->pad.reset();
}

EM_BOOL OnBlur(int, const EmscriptenFocusEvent*, void*) {
  LoseFocus();
  return EM_FALSE;
}

EM_BOOL OnFocus(int, const EmscriptenFocusEvent*, void*) {
  page->form->Active = true;
  return EM_FALSE;
}

EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void*) {
  if (e->hidden) LoseFocus();
  return EM_FALSE;
}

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

// Starts the game on the page's clock, from the high score the browser kept.
EMSCRIPTEN_KEEPALIVE void page_play() {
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
      [](const std::string& text) { return gorimon_storage_set(kHighScoreKey, text.c_str()) != 0; }, std::cerr);
  page->keeper.emplace(*page->highScore);
  const int saved = page->highScore->load();
  page->start = emscripten_get_now();
  page->scheduler.setNow(0);
  page->form = std::make_unique<TForm1>(
      platform::Services{*page->font, page->sound, page->keys, page->scheduler, 1024, 768, page->latinFont.get()},
      page->language, saved);
  const char* window = EMSCRIPTEN_EVENT_TARGET_WINDOW;
  emscripten_set_keydown_callback(window, nullptr, EM_FALSE, OnKey);
  emscripten_set_keyup_callback(window, nullptr, EM_FALSE, OnKey);
  emscripten_set_blur_callback(window, nullptr, EM_FALSE, OnBlur);
  emscripten_set_focus_callback(window, nullptr, EM_FALSE, OnFocus);
  emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, OnVisibility);
  Pump();
}

// The page is being left or hidden (a hidden page may never come back): the
// high score is saved, as the window host saves it at exit.
EMSCRIPTEN_KEEPALIVE void page_leaving() {
  if (page && page->form) page->keeper->exiting(page->form->highScore);
}

// A gamepad's state (standard layout) whenever it changes.
EMSCRIPTEN_KEEPALIVE void page_pad(uint32_t buttons, double stickX, double stickY) {
  if (!page || !page->form) return;
  std::vector<int> typed = page->pad.update(buttons, stickX, stickY);
  page->pad.apply(page->keys);
  for (int ch : typed) gorimon::Type(ch);
}

// The canvas lost its pixels (a lost context that came back): all of the
// picture again.
EMSCRIPTEN_KEEPALIVE void page_redraw() {
  if (!page || !page->form) return;
  page->redraw = true;
  gorimon::Pump();
}

// The picture the game shows now, composed afresh, as RGBA (tests compare
// it with the canvas, which got only what changed).
EMSCRIPTEN_KEEPALIVE const uint32_t* page_view() {
  using namespace gorimon;
  static platform::Surface view;
  static std::vector<uint32_t> rgba;
  if (!page || !page->form) return nullptr;
  ComposeView(*page->form, view);
  rgba.resize(static_cast<size_t>(kViewWidth) * kViewHeight);
  for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = view.pixels()[i] | 0xFF000000u;
  return rgba.data();
}

// Runs a replay script on a virtual clock, as replay mode does; `shot`
// lines put the picture on the canvas and hand it to the page. Like replay
// mode, it never reads or saves the high score.
EMSCRIPTEN_KEEPALIVE void page_replay(const char* scriptText) {
  using namespace gorimon;
  std::istringstream in(scriptText);
  std::vector<ScriptLine> script;
  ScriptError error;
  if (!ParseScript(in, &script, &error)) {
    std::string message = "replay script line " + std::to_string(error.lineNumber) + ": " + error.message;
    gorimon_replay_done("", 2, message.c_str());
    return;
  }
  std::ostringstream trace, err;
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
  int status = RunScript(session, script, shot, err);
  showAll(session.view());
  gorimon_set_title(session.form().Caption.c_str());
  gorimon_replay_done(trace.str().c_str(), status, err.str().c_str());
}

}  // extern "C"
