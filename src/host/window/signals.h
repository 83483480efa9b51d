// Ending the windowed game from outside: SIGTERM, SIGINT and SIGHUP ask it
// to stop, and it exits with status 0 within a second, whatever it is doing,
// but for a save in progress, which is given up to kSaveGraceMs to finish.
// A loop that does not answer in time (stuck in the window system) has its
// game saved by the watcher, as the loop last left it (StuckSave).
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace gorimon {

// Catches the three signals from now on, except one that was ignored when
// the game started (as under nohup): a signal only leaves a note for the
// watcher (QuitSignals) to read. First thing in main, so that no moment of
// start-up is left to the default action.
void CatchQuitSignals();
// Gives the signals their earlier handling back, and acts at once, the
// earlier way, on one that came meanwhile: for the modes that have no
// window to close in an orderly way.
void ReleaseQuitSignals();

// What the watcher saves itself when the game's loop does not answer a
// signal within the grace: the host's.
class StuckSave {
 public:
  virtual ~StuckSave() = default;
  // On the watcher's thread: true when the saving is the watcher's from now
  // on (the loop does no more); false when the loop has begun its own
  // ending, or has nothing to keep.
  virtual bool takeOver() = 0;
  // After a takeOver() that said true, on a thread of its own: saves what
  // the loop last left to keep.
  virtual void save() = 0;
};

class QuitSignals {
 public:
  // How long an orderly shutdown may take after a signal before the process
  // exits without one, and how much longer a save in progress may take.
  static constexpr int kGraceMs = 750;
  static constexpr int kSaveGraceMs = 5000;

  // Starts the thread that answers the signals (and catches them, if
  // CatchQuitSignals did not already); a signal caught before is answered
  // now.
  QuitSignals();
  // The shutdown is done: the thread stops and the signals act as before.
  ~QuitSignals();
  QuitSignals(const QuitSignals&) = delete;
  QuitSignals& operator=(const QuitSignals&) = delete;

  bool requested() const { return requested_; }
  // While set, called on the signal thread when a signal comes: how the host
  // wakes its loop. Cleared with an empty function.
  void setWake(std::function<void()> wake);
  // While set, what the watcher saves when the loop does not answer in time;
  // cleared with none. It must last until then.
  void setStuckSave(StuckSave* save);

 private:
  void watch();
  StuckSave* takeOver();  // the save taken over, or none
  std::atomic<bool> requested_{false};
  std::mutex wakeMutex_;
  std::function<void()> wake_;
  std::mutex stuckMutex_;
  StuckSave* stuck_ = nullptr;
  std::thread thread_;
};

// Held while something that must not be cut off is written (the high
// score, the kept recordings): the last-resort exit after a signal waits for
// each, up to QuitSignals::kSaveGraceMs, and then says, for each still at
// work, what became of it: not saved (the file holds what it held), or
// saved but perhaps not yet on the disk.
class SaveInProgress {
 public:
  // `what` names it in that line ("the high score"); it must last.
  explicit SaveInProgress(const char* what);
  ~SaveInProgress();
  SaveInProgress(const SaveInProgress&) = delete;
  SaveInProgress& operator=(const SaveInProgress&) = delete;

  // The new file has its name: from here on it is saved, only its flush to
  // the disk may be still to come.
  void stored();

 private:
  const char* what_;
  bool stored_ = false;
  SaveInProgress* next_ = nullptr;  // the others at work, under the saves' lock
  friend std::string UnfinishedSaves();
};

// A line for each save at work, as the last-resort exit says them.
std::string UnfinishedSaves();

}  // namespace gorimon
