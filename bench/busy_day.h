// The benchmarks' play tick: day 4, three cooks, full-size orders.
#pragma once

#include "form/tform1.h"

namespace gorimon::bench {

// Starts the day with the tick stopped, so the caller drives it.
inline void StartBusyDay(TForm1& f) {
  f.Timer1.stop();
  f.Timer4.stop();
  f.phase = 100;
  f.day = 4;
  f.queueSize = 8;
  f.StartDay();
  f.Timer1.stop();
  f.wantDX = -1;  // walk, so the tick redraws and picks up
}

}  // namespace gorimon::bench
