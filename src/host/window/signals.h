// Ending the windowed game from outside: SIGTERM, SIGINT and SIGHUP ask it
// to stop, and it exits with status 0 within a second, whatever it is doing.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

namespace gorimon {

class QuitSignals {
 public:
  // How long an orderly shutdown may take after a signal before the process
  // exits without one.
  static constexpr int kGraceMs = 750;

  // Catches the three signals, except one that was ignored when the game
  // started (as under nohup), and starts the thread that answers them.
  QuitSignals();
  // The shutdown is done: the thread stops and the signals act as before.
  ~QuitSignals();
  QuitSignals(const QuitSignals&) = delete;
  QuitSignals& operator=(const QuitSignals&) = delete;

  bool requested() const { return requested_; }
  // While set, called on the signal thread when a signal comes: how the host
  // wakes its loop. Cleared with an empty function.
  void setWake(std::function<void()> wake);

 private:
  void watch();
  std::atomic<bool> requested_{false};
  std::mutex wakeMutex_;
  std::function<void()> wake_;
  std::thread thread_;
};

}  // namespace gorimon
