// A live game, whatever shows it: the game session on a live clock, its
// recording and when that is written out, watching a recording in its
// place and the end of that, the best and last games kept, the focus, and
// the title. The window and the page only turn their events into these
// calls, each at real time `real` (milliseconds on their own steady
// clock), and present form()'s picture.
//
// The rules, once for every host:
//  - An input reaches the game at an instant of the live clock
//    (host/live_clock.h) and is recorded at that instant, so the recording
//    replays to the same game.
//  - Losing the focus releases every held key (keys let go elsewhere never
//    come back up here) and the pad.
//  - The recording goes to onFlush once a second, as the game pauses, as a
//    game ends, and at the end.
//  - As a game ends with a new high score, the score is saved with the
//    recording of the run so far (the best game); at the end, the score
//    again and the whole recording as the last game. Every game that ends
//    is offered to the hall of fame, with the instant of the Enter that
//    began it (a menu's Enter that opens a day's intro).
//  - Watching plays a recording's lines at their own instants; the
//    player's keys are not the recording's: Esc stands the clock still or
//    lets it go on, nothing else reaches the game. A watched game starts
//    from a high score of 0, as a replay does, and keeps nothing.
//  - Watching goes at 1, 2, 4 or 8 times real speed (the clock's real time
//    scaled, so every line and tick keeps its instant and the game is the
//    same at any speed), or skips: the lines and ticks up to the next Enter
//    that starts a game run as fast as a replay runs them, and the watching
//    goes on from there. Once the recording has ended, Enter starts a game
//    of the player's own, and Esc leaves (onLeave: the host's way out; a
//    game of the player's own without one).
//  - The how-to-play card pauses the player's game as Esc does where Esc
//    pauses (the Esc goes into the recording); anywhere else, and while
//    watching, it stands the clock still until it goes. Enter and Esc put
//    it away and reach nothing else.
//  - Keys with two names for one of the game's keys (W and Up): the game's
//    key is held while either is.
//  - The sound's level moves by steps; the host applies and keeps it
//    (onSound), and a note says the new level for a moment.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/high_score.h"
#include "host/live_clock.h"
#include "host/pad.h"
#include "host/recorder.h"
#include "host/session.h"
#include "host/settings.h"

namespace gorimon {

// What a live game needs from its host. The fonts, the sound and the store
// outlive the game.
struct LiveSetup {
  platform::Font& font;
  platform::Font* latinFont = nullptr;  // the Latin face, for English
  platform::Sound& sound;
  Language language = Language::Japanese;
  int screenWidth = 1024, screenHeight = 768;
  // Where the best score and the kept games last; none (--no-save): every
  // game starts from 0 and nothing is kept.
  HighScoreStore* store = nullptr;
  // The player's game's trace, or none.
  std::ostream* trace = nullptr;
  // Where the game is played, for the recording's first line ("the window").
  std::string where;
  SoundLevel soundLevel;  // as the player left it
};

// What the host draws over the picture, never into it.
struct LiveOverlay {
  enum Watch { kNone, kWatching, kPaused, kEnded } watch = kNone;
  int speed = 1;
  std::string badge;         // the watching's state and speed, in the game's language; empty when not watching
  std::string note;          // a note for a moment (the sound's new level), or empty
  bool card = false;         // the how-to-play card is up
  bool menuWaiting = false;  // the player's game waits at a menu for Enter
  bool operator==(const LiveOverlay&) const = default;
};

// What the host's own keys and buttons ask for, beside the game's keys.
enum class LiveCommand { Help, ToggleMute, Louder, Quieter, Speed1, Speed2, Speed4, Speed8, Slower, Faster, NextGame };

class LiveGame {
 public:
  explicit LiveGame(LiveSetup setup);
  LiveGame(const LiveGame&) = delete;
  LiveGame& operator=(const LiveGame&) = delete;

  // A game of the player's own from real time `real`, recorded, from the
  // stored high score.
  void play(int64_t real);
  // Watches a recording from real time `real` in place of playing, its
  // lines read as they fall due. From `fromMs` on: the lines and ticks
  // before it run at once, as a skip does, up to the first Enter that
  // starts a game at or after it (a hall of fame entry's start).
  void watch(int64_t real, NextScriptLine lines, int64_t fromMs = 0);

  // Runs what is due by real time `real` (ticks, a watched recording's
  // lines), then keeps and writes what a round leaves to keep. Call it after
  // every input too.
  void advance(int64_t real);
  // The real time at which something next falls due; nullopt when nothing
  // will until an input comes.
  std::optional<int64_t> nextDue() const;

  // The player's inputs. Each returns true when it reached the game or the
  // watching (the host then advances and presents).
  // An arrow or keypad key; `alias` tells apart keys that stand for the same
  // one (0 the key itself, 1 its letter: W A S D).
  bool hold(int64_t real, int vk, bool down, int alias = 0);
  bool type(int64_t real, int ch, bool repeat);  // Enter, Space, Esc
  // A gamepad's buttons and left stick (host/pad.h), whenever they change.
  bool pad(int64_t real, uint32_t buttons, double stickX, double stickY);
  bool focus(int64_t real, bool on);
  // The host's own keys and buttons: false when it does nothing now.
  bool command(int64_t real, LiveCommand c);
  // The sound set from a control of the host's (the page's slider).
  void setSound(int64_t real, SoundLevel level);
  SoundLevel sound() const { return sound_; }

  // The host may go away without another word (a page hidden): the high
  // score is saved now, with its game, and play goes on.
  void saveNow();
  // However the game ends (quitting, a signal, the display lost): the high
  // score saved, the recording ended and kept as the last game, written
  // out. Once; nothing runs after it.
  void finish();

  TForm1& form() { return session_->form(); }
  GameSession& session() { return *session_; }
  bool watching() const { return watching_; }
  bool watchEnded() const { return watchEnded_; }
  bool standing() const { return clock_->standing(); }
  // The window's title: the caption, and while watching, what the watching
  // is doing, in the game's language.
  std::string title() const;
  // The player's recording so far, ended now (it goes on); empty while
  // watching.
  std::string recording() const;
  // What finish() would keep now, for a host that may have to keep it
  // without the game (its loop stuck): read it between calls, never during
  // one. None while watching, without a store, or once finished.
  struct Keepable {
    int highScore = 0;
    std::string_view recording;  // the run so far, not ended: it only grows
    int64_t endAt = 0;           // where it would end now
    unsigned run = 0;            // another run's recording starts afresh
  };
  std::optional<Keepable> keepable() const;
  // True once after a new game began (play, watch): its picture is all new.
  bool takeNewPicture() { return std::exchange(newPicture_, false); }
  // What goes over the picture at real time `real`.
  LiveOverlay overlay(int64_t real) const;
  int speed() const { return speed_; }

  // The sound's level changed: the host applies it and keeps it.
  std::function<void(SoundLevel)> onSound;
  // Esc after a watched recording ended (the window quits); unset, a game
  // of the player's own starts.
  std::function<void()> onLeave;

  // Writes the recording's new lines out (the window's --record and
  // --trace); called by the rules above.
  std::function<void(Recorder& recorder)> onFlush;
  // Called after every handler run (a tick or a key) with its name.
  std::function<void(const char* ev)> afterHandler;

 private:
  void start(int64_t real, bool watching, NextScriptLine lines);
  // The clock's real time: the host's, scaled while watching faster.
  int64_t clockReal(int64_t real) const { return base_ + (real - since_) * speed_; }
  int64_t hostReal(int64_t clock) const { return since_ + (clock - base_ + speed_ - 1) / speed_; }
  bool typed(int64_t real, int ch, bool repeat);
  bool watchKey(int64_t real, int ch);
  void setSpeed(int64_t real, int speed);
  bool skipToNextGame(int64_t real, int64_t fromMs = 0);
  void showCard(int64_t real);
  void hideCard(int64_t real);
  void changeSound(int64_t real, SoundLevel level, bool note);
  int64_t inputInstant(int64_t real);
  void sawInputs(int64_t t);
  void feedRecording(int64_t real);
  void flush();
  std::string header(int savedHighScore) const;

  LiveSetup setup_;
  std::unique_ptr<GameSession> session_;
  std::unique_ptr<LiveClock> clock_;
  std::optional<Recorder> recorder_;
  std::optional<HighScoreKeeper> keeper_;
  Pad pad_;
  int64_t base_ = 0, since_ = 0;  // the clock's real time was base_ at the host's since_
  int speed_ = 1;
  bool watching_ = false, watchEnded_ = false;
  ScriptLookahead watched_;
  int64_t flushedAt_ = 0;
  bool wasPaused_ = false, wasEnded_ = false;
  int64_t gameStart_ = 0;  // the Enter that began the player's game
  bool newPicture_ = false;
  bool finished_ = false;
  unsigned runs_ = 0;
  std::array<uint8_t, 256> heldBy_{};  // by virtual key: a bit for each name held
  bool card_ = false, cardStood_ = false;
  SoundLevel sound_;
  std::string note_;
  int64_t noteUntil_ = 0;
};

}  // namespace gorimon
