// Timers and the one scheduler that owns them. The scheduler knows only
// milliseconds handed to it by its host: the window host feeds real time, the
// replay host virtual time, and the rules below hold for both.
//  - A timer started at t ticks first at t + interval, then one interval after
//    each due time (no drift).
//  - A late tick fires once; missed periods are dropped (no pile-up).
//  - Starting a running timer, or stopping a stopped one, changes nothing.
//  - Changing a running timer's interval restarts its period from now;
//    setting the same value changes nothing.
//  - Within one instant the earliest due runs first, ties by timer number.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace platform {

class Scheduler;

class Timer {
 public:
  int interval() const { return interval_; }
  bool enabled() const { return enabled_; }
  int64_t due() const { return due_; }  // while enabled
  void setInterval(int ms);
  void start();
  void stop() { enabled_ = false; }

 private:
  friend class Scheduler;
  Scheduler* owner_ = nullptr;
  std::function<void()> handler_;
  int interval_ = 1000;
  bool enabled_ = false;
  int64_t due_ = 0;
};

class Scheduler {
 public:
  explicit Scheduler(int count);
  Timer& timer(int index) { return timers_[static_cast<size_t>(index)]; }
  const Timer& timer(int index) const { return timers_[static_cast<size_t>(index)]; }
  int count() const { return static_cast<int>(timers_.size()); }
  void setHandler(int index, std::function<void()> handler);

  int64_t now() const { return now_; }
  void setNow(int64_t t) { now_ = t; }

  // The earliest due time of any running timer.
  std::optional<int64_t> nextDue() const;
  // Runs the one timer due earliest at or before t; returns its index, or -1
  // when nothing is due. The clock stays at what the host set.
  int runOneDue(int64_t t);

 private:
  friend class Timer;
  std::vector<Timer> timers_;
  int64_t now_ = 0;
};

}  // namespace platform
