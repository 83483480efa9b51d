/*
 * Keeps each timer's due time on the scheduler's own clock: start and setInterval stamp it from
 * the now() the host last set, and runOneDue takes the running timer due earliest by t, moves its
 * due time past t in whole periods, then calls its handler.
 */
#include "platform/timer.h"

namespace platform {

void Timer::setInterval(int ms) {
  if (ms == interval_) return;
  interval_ = ms;
  if (enabled_) due_ = owner_->now() + interval_;
}

void Timer::start() {
  if (enabled_) return;
  enabled_ = true;
  due_ = owner_->now() + interval_;
}

Scheduler::Scheduler(int count) : timers_(static_cast<size_t>(count)) {
  for (auto& t : timers_) t.owner_ = this;
}

void Scheduler::setHandler(int index, std::function<void()> handler) {
  timers_[static_cast<size_t>(index)].handler_ = std::move(handler);
}

std::optional<int64_t> Scheduler::nextDue() const {
  std::optional<int64_t> best;
  for (const auto& t : timers_)
    if (t.enabled_ && (!best || t.due_ < *best)) best = t.due_;
  return best;
}

int Scheduler::runOneDue(int64_t t) {
  int pick = -1;
  for (int i = 0; i < count(); ++i) {
    const Timer& c = timers_[static_cast<size_t>(i)];
    // Strict < keeps the lower index when due times are equal.
    if (c.enabled_ && c.due_ <= t && (pick < 0 || c.due_ < timers_[static_cast<size_t>(pick)].due_)) pick = i;
  }
  if (pick < 0) return -1;
  Timer& timer = timers_[static_cast<size_t>(pick)];
  int64_t step = timer.interval_ > 0 ? timer.interval_ : 1;
  timer.due_ += step;
  // Interval 100, due 1000, t 1350: due becomes 1100, then gains three steps to 1400, so the timer
  // runs once for this call.
  if (timer.due_ <= t) timer.due_ += ((t - timer.due_) / step + 1) * step;  // late: skip, don't pile up
  if (timer.handler_) timer.handler_();
  return pick;
}

}  // namespace platform
