#include "host/live_game.h"

#include <algorithm>
#include <ctime>
#include <utility>

namespace gorimon {

namespace {

// How often the recording is written out while nothing else asks for it.
constexpr int64_t kFlushEveryMs = 1000;

}  // namespace

LiveGame::LiveGame(LiveSetup setup) : setup_(std::move(setup)) {}

void LiveGame::play(int64_t real) { start(real, false, {}); }

void LiveGame::watch(int64_t real, NextScriptLine lines) { start(real, true, std::move(lines)); }

void LiveGame::start(int64_t real, bool watching, NextScriptLine lines) {
  clock_.reset();
  session_.reset();
  watching_ = watching;
  watchEnded_ = false;
  watched_ = ScriptLookahead(std::move(lines));
  origin_ = real;
  flushedAt_ = 0;
  wasPaused_ = wasEnded_ = false;
  pad_.reset();
  // A watched game is someone's recording: it neither reads nor touches the
  // player's high score, and starts from 0 as a replay does.
  HighScoreStore* store = watching ? nullptr : setup_.store;
  const int saved = store ? store->load() : 0;
  keeper_.reset();
  if (store) {
    keeper_.emplace(*store);
    store->keepBestWith([this] { return recorder_->endedAt(clock_->until()); });
  }
  recorder_.emplace(header(saved));
  session_ = std::make_unique<GameSession>(setup_.font, setup_.sound, watching ? nullptr : setup_.trace,
                                           setup_.language, setup_.latinFont,
                                           SessionPlace{setup_.screenWidth, setup_.screenHeight, saved});
  session_->afterHandler = [this](const char* ev) {
    if (afterHandler) afterHandler(ev);
  };
  clock_ = std::make_unique<LiveClock>(*session_);
  newPicture_ = true;
}

std::string LiveGame::header(int savedHighScore) const {
  char when[64] = "";
  const std::time_t now = std::time(nullptr);
  if (const std::tm* local = std::localtime(&now)) std::strftime(when, sizeof when, ", %Y-%m-%d %H:%M", local);
  return "# gorimon: a game played in " + setup_.where + when + "\n# it began with a high score of " +
         std::to_string(savedHighScore) + " (a replay begins with 0)\n";
}

void LiveGame::advance(int64_t real) {
  if (finished_) return;
  if (watching_)
    feedRecording(real);
  else
    clock_->runDue(clockReal(real));
  const TForm1& f = form();
  const bool ended = f.GameEnded(), paused = f.paused != 0;
  if (keeper_) keeper_->update(ended, f.highScore);  // and the best game's recording with it
  if (real - flushedAt_ >= kFlushEveryMs || (paused && !wasPaused_) || (ended && !wasEnded_)) {
    flush();
    flushedAt_ = real;
  }
  wasPaused_ = paused;
  wasEnded_ = ended;
}

std::optional<int64_t> LiveGame::nextDue() const {
  if (finished_ || clock_->standing()) return std::nullopt;
  std::optional<int64_t> next;
  if (std::optional<int64_t> due = session_->scheduler().nextDue()) next = clock_->realAt(*due);
  if (watching_ && !watchEnded_) next = std::min(next.value_or(INT64_MAX), clock_->realAt(watched_.front().t));
  if (next) *next += origin_;
  return next;
}

// Watching: the recording's lines at their own instants, the ticks between
// them as real time goes; nothing more once it has ended.
void LiveGame::feedRecording(int64_t real) {
  const int64_t now = clockReal(real);
  while (!watchEnded_ && !clock_->standing()) {
    const ScriptLine line = watched_.front();
    if (clock_->at(now) < line.t) {
      clock_->runDue(now, line.t);
      return;
    }
    clock_->inputAt(line.t, now);
    watched_.pop();
    if (line.verb == ScriptLine::End)
      watchEnded_ = true;
    else if (line.verb != ScriptLine::Shot)  // a watched recording writes no file
      session_->deliver(line);
  }
}

int64_t LiveGame::inputInstant(int64_t real) { return clock_->input(clockReal(real)); }

void LiveGame::sawInputs(int64_t t) { recorder_->look(t, session_->keys(), form().Active); }

bool LiveGame::hold(int64_t real, int vk, bool down) {
  if (finished_ || watching_ || vk < 0) return false;
  const int64_t t = inputInstant(real);
  session_->keys().set(vk, down);
  sawInputs(t);
  return true;
}

bool LiveGame::type(int64_t real, int ch, bool repeat) {
  if (finished_ || ch < 0) return false;
  if (watching_) {  // the player's keys are not the recording's; Esc stands the watching still
    if (repeat || ch != platform::kKeyEsc || watchEnded_) return false;
    if (clock_->standing())
      clock_->resume(clockReal(real));
    else
      clock_->stand(clockReal(real));
    return true;
  }
  const int64_t t = inputInstant(real);
  recorder_->typed(t, static_cast<uint8_t>(ch));
  session_->key(static_cast<uint8_t>(ch));
  return true;
}

bool LiveGame::pad(int64_t real, uint32_t buttons, double stickX, double stickY) {
  if (finished_ || watching_) return false;
  const int64_t t = inputInstant(real);
  const std::vector<int> typed = pad_.update(buttons, stickX, stickY);
  pad_.apply(session_->keys());
  sawInputs(t);
  for (int ch : typed) {
    recorder_->typed(t, static_cast<uint8_t>(ch));
    session_->key(static_cast<uint8_t>(ch));
  }
  return true;
}

bool LiveGame::focus(int64_t real, bool on) {
  if (finished_ || watching_) return false;  // the recording says when the game had the focus
  const int64_t t = inputInstant(real);
  session_->setFocus(on);
  if (!on) {
    session_->keys().releaseAll();  // keys released elsewhere never come back up here
    pad_.reset();
  }
  sawInputs(t);
  return true;
}

void LiveGame::flush() {
  if (onFlush && !watching_) onFlush(*recorder_);
  recorder_->written();
}

void LiveGame::saveNow() {
  if (!finished_ && keeper_) keeper_->exiting(form().highScore);
}

void LiveGame::finish() {
  if (std::exchange(finished_, true) || !session_) return;
  if (keeper_) keeper_->exiting(form().highScore);
  if (!watching_) {
    recorder_->end(clock_->until());
    if (setup_.store) setup_.store->keepLast(recorder_->text());
  }
  flush();
}

std::string LiveGame::title() const {
  std::string title = session_->form().Caption;
  if (watching_) {
    const WatchTitles& w = kWatchTitles[static_cast<size_t>(setup_.language)];
    title += watchEnded_ ? w.ended : clock_->standing() ? w.paused : w.watching;
  }
  return title;
}

std::string LiveGame::recording() const {
  return watching_ || !recorder_ ? std::string() : recorder_->endedAt(clock_->until());
}

}  // namespace gorimon
