// The replay's trace: the game's state after every handler, one line of JSON
// each. Which fields a line has, in which order and where each value comes
// from is written once, in the table in trace.cpp; tests and the model of the
// rules read the lines by those names.
#pragma once

#include <cstdint>
#include <string_view>

#include "form/tform1.h"

namespace gorimon {

class TraceFormatter {
 public:
  // Longer than any line: the fields are fixed apart from numbers of at most
  // 20 characters and the event name, which is cut at kEventMax.
  static constexpr size_t kLineMax = 4096;
  static constexpr size_t kEventMax = 16;

  // Writes the line for the state after `ev` at time t into `out` (at least
  // kLineMax bytes); returns its end, past the newline.
  char* format(char* out, int64_t t, std::string_view ev, const TForm1& form, const platform::Scheduler& scheduler);

 private:
  // Each item's position is read from the grid again only after the grid was
  // written to: most lines reuse the last positions.
  bool itemsValid_ = false;
  uint32_t gridWrites_ = 0;
  int items_[kItemCount][2] = {};
  bool seen_[kItemCount] = {};
#ifndef NDEBUG
  decltype(GameState::grid) grid_{};  // to check the count in builds with asserts
#endif
};

}  // namespace gorimon
