/*
 * Runs one live game or one watched recording on a LiveClock, turning the host's real time, keys,
 * pad, focus and commands into session inputs at clock instants. start() rebuilds the session,
 * clock and recorder for each run and resets every field. advance() is the periodic step: it feeds
 * ticks or recording lines, lets the keeper save, enters ended games into the hall of fame and
 * flushes the recording. While watching, the player's inputs are never recorded, base_ and since_
 * scale real time by speed_, and a help card or Esc stands the clock still.
 */
#include "host/live_game.h"

#include <algorithm>
#include <ctime>
#include <utility>

#include "host/live_texts.h"

namespace gorimon {

namespace {

// How often the recording is written out while nothing else asks for it.
constexpr int64_t kFlushEveryMs = 1000;
// How long a note stays over the picture.
constexpr int64_t kNoteMs = 1500;
// The watching speeds in order; Slower and Faster step through this list.
constexpr int kSpeeds[] = {1, 2, 4, 8};

}  // namespace

LiveGame::LiveGame(LiveSetup setup) : setup_(std::move(setup)), sound_(setup_.soundLevel) {}

void LiveGame::play(int64_t real) { start(real, false, {}); }

void LiveGame::watch(int64_t real, NextScriptLine lines, int64_t fromMs) {
  start(real, true, std::move(lines));
  // A start point past 0 skips at full pace to the first game that begins at or after it.
  if (fromMs > 0) skipToNextGame(real, fromMs);
}

void LiveGame::start(int64_t real, bool watching, NextScriptLine lines) {
  // The clock goes first, then the session, because the clock holds a reference to the session.
  clock_.reset();
  session_.reset();
  watching_ = watching;
  watchEnded_ = false;
  watched_ = ScriptLookahead(std::move(lines));
  base_ = 0;
  since_ = real;
  speed_ = 1;
  flushedAt_ = 0;
  wasPaused_ = wasEnded_ = false;
  gameStart_ = 0;
  pad_.reset();
  heldBy_.fill(0);
  card_ = cardStood_ = false;
  // A watched game is someone's recording: it neither reads nor touches the
  // player's high score, and starts from 0 as a replay does.
  HighScoreStore* store = watching ? nullptr : setup_.store;
  const int saved = store ? store->load() : 0;
  keeper_.reset();
  if (store) {
    keeper_.emplace(*store);
    // The keeper's saved best takes its recording from this callback, ended at until() so that a
    // replay runs exactly the ticks that ran.
    store->keepBestWith([this] { return recorder_->endedAt(clock_->until()); });
  }
  // The header records the high score that was loaded, or 0 when watching.
  recorder_.emplace(header(saved));
  ++runs_;
  session_ = std::make_unique<GameSession>(setup_.font, setup_.sound, watching ? nullptr : setup_.trace,
                                           setup_.language, setup_.latinFont,
                                           SessionPlace{setup_.screenWidth, setup_.screenHeight, saved});
  // Forwards to this object's afterHandler, read at each call, so a handler set later still takes
  // effect.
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
  if (!note_.empty() && real >= noteUntil_) note_.clear();
  if (watching_)
    feedRecording(real);
  else
    clock_->runDue(clockReal(real));
  const TForm1& f = form();
  const bool ended = f.GameEnded(), paused = f.paused != 0;
  if (keeper_) keeper_->update(ended, f.highScore);  // and the best game's recording with it
  // Makes a fame entry only on the change to ended. The recording is built later, when the store
  // calls for it, ended at this game's end.
  if (ended && !wasEnded_ && setup_.store && !watching_) {
    const int64_t end = clock_->until();
    setup_.store->enterFame(EndedGame{f.score, f.day, gameStart_, end - gameStart_,
                                      [this, end] { return recorder_->endedAt(end); }});
  }
  // Besides once a second, the recording is also flushed the moment the game pauses or ends.
  if (real - flushedAt_ >= kFlushEveryMs || (paused && !wasPaused_) || (ended && !wasEnded_)) {
    flush();
    flushedAt_ = real;
  }
  wasPaused_ = paused;
  wasEnded_ = ended;
}

std::optional<int64_t> LiveGame::nextDue() const {
  if (finished_) return std::nullopt;
  std::optional<int64_t> next;
  if (!clock_->standing()) {
    if (std::optional<int64_t> due = session_->scheduler().nextDue()) next = clock_->realAt(*due);
    // While watching, the next recording line also wakes the host, even when no tick is due.
    if (watching_ && !watchEnded_) next = std::min(next.value_or(INT64_MAX), clock_->realAt(watched_.front().t));
    if (next) *next = hostReal(*next);
  }
  if (!note_.empty()) next = std::min(next.value_or(INT64_MAX), noteUntil_);  // the note goes
  return next;
}

// Watching: the recording's lines at their own instants, the ticks between
// them as real time goes; nothing more once it has ended.
void LiveGame::feedRecording(int64_t real) {
  const int64_t now = clockReal(real);
  while (!watchEnded_ && !clock_->standing()) {
    const ScriptLine line = watched_.front();
    // The line is still ahead: run the ticks due before it and wait for more real time.
    if (clock_->at(now) < line.t) {
      clock_->runDue(now, line.t);
      return;
    }
    // If the host arrives late, the clock is set back to the line's instant, so the game sees the
    // line exactly where it was recorded.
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

bool LiveGame::hold(int64_t real, int vk, bool down, int alias) {
  // Up to eight sources (alias 0 to 7) can hold the same key. The key counts as down while any of
  // their bits is set, so releasing one source leaves it held if another still holds it.
  if (finished_ || watching_ || vk < 0 || vk > 255 || alias < 0 || alias > 7) return false;
  uint8_t& by = heldBy_[static_cast<size_t>(vk)];
  const uint8_t bit = static_cast<uint8_t>(1u << alias);
  by = down ? by | bit : by & static_cast<uint8_t>(~bit);
  const int64_t t = inputInstant(real);
  session_->keys().set(vk, by != 0);
  sawInputs(t);
  return true;
}

bool LiveGame::type(int64_t real, int ch, bool repeat) {
  if (finished_ || ch < 0) return false;
  return typed(real, ch, repeat);
}

// A typed key, from the keyboard or a pad's button: the card's, the
// watching's, or the game's.
bool LiveGame::typed(int64_t real, int ch, bool repeat) {
  if (card_) {
    // The card accepts only a fresh Enter or Esc, and both hide it; any other key is refused.
    if (repeat || (ch != platform::kKeyEnter && ch != platform::kKeyEsc)) return false;
    hideCard(real);
    return true;
  }
  if (watching_) return !repeat && watchKey(real, ch);
  const int64_t t = inputInstant(real);
  recorder_->typed(t, static_cast<uint8_t>(ch));
  // Read before the key goes in. The Enter that leaves the menu for a day's intro marks this
  // game's start for the hall of fame.
  const bool atMenu = form().menuKeysOn == 1;
  session_->key(static_cast<uint8_t>(ch));
  if (ch == platform::kKeyEnter && atMenu && form().phase == kPhaseIntroFirst) gameStart_ = t;
  return true;
}

// The player's keys are not the recording's: Esc stands the watching still
// or lets it go on; once it has ended, Enter plays and Esc leaves.
bool LiveGame::watchKey(int64_t real, int ch) {
  if (watchEnded_) {
    // After the end, Enter starts play; Esc also starts play when the host has set no onLeave.
    if (ch == platform::kKeyEnter || (ch == platform::kKeyEsc && !onLeave)) {
      play(real);
      return true;
    }
    if (ch != platform::kKeyEsc) return false;
    onLeave();
    return true;
  }
  if (ch != platform::kKeyEsc) return false;
  if (clock_->standing())
    clock_->resume(clockReal(real));
  else
    clock_->stand(clockReal(real));
  return true;
}

bool LiveGame::pad(int64_t real, uint32_t buttons, double stickX, double stickY) {
  if (finished_) return false;
  // Here the pad's buttons become typed keys only; its held state never reaches the session.
  if (watching_ || card_) {  // its buttons as keys, its arrows nowhere
    bool any = false;
    for (int ch : pad_.update(buttons, stickX, stickY)) any = typed(real, ch, false) || any;
    return any;
  }
  const int64_t t = inputInstant(real);
  const std::vector<int> typedKeys = pad_.update(buttons, stickX, stickY);
  pad_.apply(session_->keys());
  sawInputs(t);
  for (int ch : typedKeys) typed(real, ch, false);
  return true;
}

bool LiveGame::focus(int64_t real, bool on) {
  if (finished_ || watching_) return false;  // the recording says when the game had the focus
  const int64_t t = inputInstant(real);
  session_->setFocus(on);
  if (!on) {
    session_->keys().releaseAll();  // keys released elsewhere never come back up here
    heldBy_.fill(0);
    pad_.reset();
  }
  sawInputs(t);
  return true;
}

bool LiveGame::command(int64_t real, LiveCommand c) {
  if (finished_) return false;
  switch (c) {
    case LiveCommand::Help:
      if (card_)
        hideCard(real);
      else
        showCard(real);
      return true;
    case LiveCommand::ToggleMute: changeSound(real, Changed(sound_, SoundChange::ToggleMute), true); return true;
    case LiveCommand::Louder: changeSound(real, Changed(sound_, SoundChange::Louder), true); return true;
    case LiveCommand::Quieter: changeSound(real, Changed(sound_, SoundChange::Quieter), true); return true;
    default: break;
  }
  // The rest is the watching's, while there is something left to watch.
  if (!watching_ || watchEnded_ || card_) return false;
  // speed_ only ever holds a value from kSpeeds, so this always finds its place.
  const int* at = std::find(std::begin(kSpeeds), std::end(kSpeeds), speed_);
  switch (c) {
    case LiveCommand::Speed1: setSpeed(real, 1); break;
    case LiveCommand::Speed2: setSpeed(real, 2); break;
    case LiveCommand::Speed4: setSpeed(real, 4); break;
    case LiveCommand::Speed8: setSpeed(real, 8); break;
    case LiveCommand::Slower:
      // Already at the slowest speed, so the command is refused, just as Faster is at the top.
      if (at == std::begin(kSpeeds)) return false;
      setSpeed(real, at[-1]);
      break;
    case LiveCommand::Faster:
      if (at + 1 == std::end(kSpeeds)) return false;
      setSpeed(real, at[1]);
      break;
    case LiveCommand::NextGame: return skipToNextGame(real);
    default: return false;
  }
  return true;
}

// What is due at the old speed runs first; from then on the clock's real
// time goes `speed` times as fast as the host's.
void LiveGame::setSpeed(int64_t real, int speed) {
  feedRecording(real);
  base_ = clockReal(real);
  since_ = real;
  speed_ = speed;
}

// Lines and ticks as fast as they run, up to the Enter that starts the next
// game (the first Enter a menu takes that opens a day's intro) at or after
// `fromMs`, or the end.
bool LiveGame::skipToNextGame(int64_t real, int64_t fromMs) {
  const int64_t now = clockReal(real);
  while (!watchEnded_) {
    const ScriptLine line = watched_.front();
    watched_.pop();
    clock_->skipTo(line.t, now);
    if (line.verb == ScriptLine::End) {
      watchEnded_ = true;
      break;
    }
    if (line.verb == ScriptLine::Shot) continue;
    const bool atMenu = form().menuKeysOn == 1;
    session_->deliver(line);
    // Stops right after delivering that Enter, so the watched game begins at its first instant.
    if (line.verb == ScriptLine::Key && line.value == platform::kKeyEnter && atMenu &&
        form().phase == kPhaseIntroFirst && line.t >= fromMs)
      break;
  }
  return true;
}

void LiveGame::showCard(int64_t real) {
  const TForm1& f = form();
  card_ = true;
  // During play or an intro, the card pauses the game with a recorded Esc, as the player's own key
  // would. Otherwise the clock stands still, and cardStood_ tells hideCard to resume it.
  if (!watching_ && (InIntro(f.phase) || f.phase == kPhasePlay) && f.paused == 0) {
    const int64_t t = inputInstant(real);  // as the player's own Esc
    recorder_->typed(t, platform::kKeyEsc);
    session_->key(platform::kKeyEsc);
  } else if (!clock_->standing()) {
    clock_->stand(clockReal(real));
    cardStood_ = true;
  }
}

void LiveGame::hideCard(int64_t real) {
  card_ = false;
  // Resumes only a stand the card made; a stand made by the player's Esc while watching stays in
  // place.
  if (std::exchange(cardStood_, false)) clock_->resume(clockReal(real));
}

void LiveGame::setSound(int64_t real, SoundLevel level) {
  level.volume = std::clamp(level.volume, 0, 100);
  changeSound(real, level, false);
}

void LiveGame::changeSound(int64_t real, SoundLevel level, bool note) {
  // onSound hears only of a real change, but the note shows whenever one is asked for, even if
  // nothing changed.
  const bool changed = !(level == sound_);
  sound_ = level;
  if (changed && onSound) onSound(sound_);
  if (!note) return;
  const SoundWords& w = In(kSoundWords, setup_.language);
  note_ = sound_.muted ? std::string(w.off) : w.volume + std::to_string(sound_.volume) + "%";
  noteUntil_ = real + kNoteMs;
}

LiveOverlay LiveGame::overlay(int64_t real) const {
  LiveOverlay o;
  o.card = card_;
  if (!note_.empty() && real < noteUntil_) o.note = note_;
  if (watching_) {
    const WatchWords& w = In(kWatchWords, setup_.language);
    // The paused state is shown only for the player's own stand, not for one the card made.
    o.watch = watchEnded_ ? LiveOverlay::kEnded : clock_->standing() && !cardStood_ ? LiveOverlay::kPaused
                                                                                     : LiveOverlay::kWatching;
    o.speed = speed_;
    o.badge = o.watch == LiveOverlay::kEnded ? w.ended : o.watch == LiveOverlay::kPaused ? w.paused : w.watching;
    if (o.watch != LiveOverlay::kEnded) {
      const std::string n = std::to_string(speed_);
      // In Japanese the speed mark goes before the number; in other languages it goes after.
      o.badge += setup_.language == Language::Japanese ? std::string("  ") + w.speedMark + n : "  " + n + w.speedMark;
    }
  } else if (session_) {
    // Tells the host the menu is waiting for a key, unless the card covers it.
    o.menuWaiting = session_->form().menuKeysOn == 1 && !card_;
  }
  return o;
}

void LiveGame::flush() {
  // A watched game writes nothing out, but the recorder is still marked as written.
  if (onFlush && !watching_) onFlush(*recorder_);
  recorder_->written();
}

void LiveGame::saveNow() {
  if (!finished_ && keeper_) keeper_->exiting(form().highScore);
}

void LiveGame::finish() {
  // Runs only once; a second call, or one made before any start, does nothing.
  if (std::exchange(finished_, true) || !session_) return;
  if (keeper_) keeper_->exiting(form().highScore);
  if (!watching_) {
    // Ends the player's own recording at until() before it is kept as the last run and flushed.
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

std::optional<LiveGame::Keepable> LiveGame::keepable() const {
  if (finished_ || watching_ || !setup_.store || !recorder_) return std::nullopt;
  // Only a played game that has a store offers its state; runs_ tells one run from another.
  return Keepable{session_->form().highScore, recorder_->text(), clock_->until(), runs_};
}

std::string LiveGame::recording() const {
  // Empty while watching, because that recording belongs to someone else.
  return watching_ || !recorder_ ? std::string() : recorder_->endedAt(clock_->until());
}

}  // namespace gorimon
