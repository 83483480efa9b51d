#include "host/window/signals.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>

namespace gorimon {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr char kStop = 'q';  // anything else in the pipe is a signal's number

// The handler only writes a byte into this pipe (async-signal-safe); the
// watcher thread at its other end does the rest.
int gPipe[2] = {-1, -1};
struct sigaction gBefore[std::size(kSignals)];
bool gCaught[std::size(kSignals)];

void OnSignal(int sig) {
  int saved = errno;
  char c = static_cast<char>(sig);
  [[maybe_unused]] ssize_t n = write(gPipe[1], &c, 1);  // a full pipe has a byte waiting already
  errno = saved;
}

// Reads one byte, waiting at most timeoutMs (-1: no limit); 0 on timeout.
char Next(int timeoutMs) {
  pollfd p{gPipe[0], POLLIN, 0};
  for (;;) {
    int r = poll(&p, 1, timeoutMs);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return 0;
    char c;
    if (read(gPipe[0], &c, 1) == 1) return c;
  }
}

void Restore() {
  for (size_t i = 0; i < std::size(kSignals); ++i)
    if (gCaught[i]) sigaction(kSignals[i], &gBefore[i], nullptr);
  std::fill(std::begin(gCaught), std::end(gCaught), false);
}

// Saves in progress, and how the watcher waits for them.
std::mutex gSavesMutex;
std::condition_variable gSavesDone;
int gSaves = 0;                     // in progress
long gFinished = 0;                 // finished so far
SaveInProgress* gAtWork = nullptr;  // the ones in progress, newest first

// True when no save is in progress, or one finishes within timeoutMs (the
// next may follow at once: each gets its own time); false if none does.
bool SavesFinished(int timeoutMs) {
  std::unique_lock<std::mutex> lock(gSavesMutex);
  const long before = gFinished;
  return gSavesDone.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [before] { return gSaves == 0 || gFinished != before; });
}

// The watcher's own save of a stuck game: done, or still going as long as
// some save finishes every timeoutMs. False when none did.
bool gStuckSaved = false;  // under gSavesMutex

bool StuckSaveFinished(int timeoutMs) {
  std::unique_lock<std::mutex> lock(gSavesMutex);
  for (;;) {
    const long before = gFinished;
    if (!gSavesDone.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [before] { return gStuckSaved || gFinished != before; }))
      return false;
    if (gStuckSaved) return true;
  }
}

void Say(const std::string& line) {
  [[maybe_unused]] ssize_t n = write(2, line.data(), line.size());
}

}  // namespace

void CatchQuitSignals() {
  if (gPipe[0] >= 0) return;
  if (pipe2(gPipe, O_CLOEXEC) != 0) {
    std::perror("gorimon: cannot watch for signals");
    return;
  }
  fcntl(gPipe[1], F_SETFL, O_NONBLOCK);
  for (size_t i = 0; i < std::size(kSignals); ++i) {
    sigaction(kSignals[i], nullptr, &gBefore[i]);
    gCaught[i] = gBefore[i].sa_handler != SIG_IGN;
    if (!gCaught[i]) continue;
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(kSignals[i], &sa, nullptr);
  }
}

void ReleaseQuitSignals() {
  if (gPipe[0] < 0) return;
  Restore();
  // A signal caught meanwhile gets its earlier handling now.
  fcntl(gPipe[0], F_SETFL, O_NONBLOCK);
  char c;
  if (read(gPipe[0], &c, 1) == 1 && c != kStop) raise(c);
  close(gPipe[0]);
  close(gPipe[1]);
  gPipe[0] = gPipe[1] = -1;
}

QuitSignals::QuitSignals() {
  CatchQuitSignals();
  if (gPipe[0] < 0) return;
  thread_ = std::thread([this] { watch(); });
}

QuitSignals::~QuitSignals() {
  if (!thread_.joinable()) return;
  Restore();
  char c = kStop;
  while (write(gPipe[1], &c, 1) < 0 && errno == EINTR) {
  }
  thread_.join();
  close(gPipe[0]);
  close(gPipe[1]);
  gPipe[0] = gPipe[1] = -1;
}

void QuitSignals::setWake(std::function<void()> wake) {
  std::lock_guard<std::mutex> lock(wakeMutex_);
  wake_ = std::move(wake);
}

void QuitSignals::setStuckSave(StuckSave* save) {
  std::lock_guard<std::mutex> lock(stuckMutex_);
  stuck_ = save;
}

StuckSave* QuitSignals::takeOver() {
  std::lock_guard<std::mutex> lock(stuckMutex_);
  return stuck_ && stuck_->takeOver() ? stuck_ : nullptr;
}

void QuitSignals::watch() {
  for (char c; (c = Next(-1)) != kStop && c != 0;) {
    requested_ = true;
    {
      std::lock_guard<std::mutex> lock(wakeMutex_);
      if (wake_) wake_();
    }
    // The last resort: a shutdown stuck somewhere (in the window system,
    // say) must not keep the process alive; a save in progress is let finish.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGraceMs);
    for (;;) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        if (StuckSave* stuck = takeOver()) {
          // The loop is stuck where it stands, and no longer touches what it
          // left to keep: it lasts, and the thread ends with the process.
          std::thread([stuck] {
            stuck->save();
            {
              std::lock_guard<std::mutex> lock(gSavesMutex);
              gStuckSaved = true;
            }
            gSavesDone.notify_all();
          }).detach();
          if (StuckSaveFinished(kSaveGraceMs))
            Say("gorimon: the game did not answer in time; its high score and recordings were saved as they stood\n");
          else
            Say(UnfinishedSaves());
          _exit(0);
        }
        if (SavesFinished(0)) _exit(0);
        if (!SavesFinished(kSaveGraceMs)) {
          Say(UnfinishedSaves());
          _exit(0);
        }
        deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGraceMs);
        continue;
      }
      if (Next(static_cast<int>(left.count())) == kStop) return;
    }
  }
}

SaveInProgress::SaveInProgress(const char* what) : what_(what) {
  std::lock_guard<std::mutex> lock(gSavesMutex);
  ++gSaves;
  next_ = std::exchange(gAtWork, this);
}

SaveInProgress::~SaveInProgress() {
  {
    std::lock_guard<std::mutex> lock(gSavesMutex);
    for (SaveInProgress** p = &gAtWork; *p; p = &(*p)->next_)
      if (*p == this) {
        *p = next_;
        break;
      }
    --gSaves;
    ++gFinished;
  }
  gSavesDone.notify_all();
}

void SaveInProgress::stored() {
  std::lock_guard<std::mutex> lock(gSavesMutex);
  stored_ = true;
}

std::string UnfinishedSaves() {
  std::lock_guard<std::mutex> lock(gSavesMutex);
  std::string lines;
  for (const SaveInProgress* s = gAtWork; s; s = s->next_)
    lines += std::string("gorimon: ") + s->what_ +
             (s->stored_ ? " was saved, but may not be on the disk yet: the system was still writing it out\n"
                         : " could not be saved in time; the one saved before is kept\n");
  return lines;
}

}  // namespace gorimon
