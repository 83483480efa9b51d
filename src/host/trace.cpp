#include "host/trace.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cstring>

namespace gorimon {

namespace {

// What a field's value is and how it is written.
enum class Kind {
  Time,      // the virtual clock, ms
  Event,     // the handler's name, a string
  Number,    // one integer from the form
  CookList,  // one number for each cook slot
  Items,     // [column,row] of each item's top-left quarter, or null
  Timers,    // 1 or 0 for each timer: enabled or not
};

// Where the values come from: the form, and the scheduler for the timers.
struct Source {
  const TForm1& form;
  const platform::Scheduler& scheduler;
};

struct Field {
  std::string_view name;
  Kind kind;
  int64_t (*number)(const TForm1&) = nullptr;
  const std::array<int32_t, kCookSlots> GameState::*list = nullptr;
};

#define NUMBER(name)                                                       \
  Field {                                                                  \
#name, Kind::Number, [](const TForm1& f) -> int64_t { return f.name; } \
  }
#define COOKS(name) \
  Field { #name, Kind::CookList, nullptr, &GameState::name }

// The trace line, field by field, in the order written.
constexpr Field kFields[] = {
    {"t", Kind::Time},
    {"ev", Kind::Event},
    NUMBER(phase),
    NUMBER(paused),
    NUMBER(menuKeysOn),
    NUMBER(day),
    NUMBER(queueSize),
    NUMBER(score),
    NUMBER(highScore),
    NUMBER(ordersLeft),
    NUMBER(order),
    NUMBER(collected),
    NUMBER(pickCount),
    NUMBER(toppingsPerOrder),
    NUMBER(cookCount),
    NUMBER(outcome),
    NUMBER(playerX),
    NUMBER(playerY),
    NUMBER(wantDX),
    NUMBER(wantDY),
    NUMBER(moveDX),
    NUMBER(moveDY),
    NUMBER(playerFrame),
    NUMBER(cookFrame),
    NUMBER(bannerStep),
    COOKS(cookX),
    COOKS(cookY),
    COOKS(cookDX),
    COOKS(cookDY),
    COOKS(cookGoalX),
    COOKS(cookGoalY),
    {"items", Kind::Items},
    {"label", Kind::Number, [](const TForm1& f) -> int64_t { return f.Label1.Visible ? 1 : 0; }},
    {"timers", Kind::Timers},
    {"seed", Kind::Number, [](const TForm1& f) -> int64_t { return f.randomState(); }},
};

#undef NUMBER
#undef COOKS

char* Copy(char* p, std::string_view s) {
  std::memcpy(p, s.data(), s.size());
  return p + s.size();
}

// Most numbers are flags, steps, directions and cells: one or two digits.
char* Number(char* p, int64_t v) {
  if (v >= 0 && v < 10) {
    *p++ = static_cast<char>('0' + v);
    return p;
  }
  return std::to_chars(p, p + 24, v).ptr;
}

// Each item's position is the first cell, column by column, holding its
// top-left quarter code. The grid is stored column after column, so that is
// the first such cell in storage order; floor cells (codes below 8) are
// skipped eight at a time.
void FindItems(const uint8_t* g, size_t n, int found[kItemCount][2], bool seen[kItemCount]) {
  std::fill_n(seen, kItemCount, false);
  for (size_t base = 0; base < n; base += 8) {
    const size_t end = std::min(base + 8, n);
    if (end == base + 8) {
      uint64_t word;
      std::memcpy(&word, g + base, 8);
      if ((word & 0xF8F8F8F8F8F8F8F8ull) == 0) continue;
    }
    for (size_t i = base; i < end; ++i) {
      const int c = g[i];
      if (IsItemTopLeft(c) && ItemOfCode(c) < kItemCount && !seen[ItemOfCode(c)]) {
        seen[ItemOfCode(c)] = true;
        found[ItemOfCode(c)][0] = static_cast<int>(i) / kGridRows;
        found[ItemOfCode(c)][1] = static_cast<int>(i) % kGridRows;
      }
    }
  }
}

}  // namespace

char* TraceFormatter::format(char* p, int64_t t, std::string_view ev, const TForm1& form,
                             const platform::Scheduler& scheduler) {
  assert(!itemsValid_ || gridWrites_ != form.gridWrites || grid_ == form.grid);
  if (!itemsValid_ || gridWrites_ != form.gridWrites) {
    itemsValid_ = true;
    gridWrites_ = form.gridWrites;
#ifndef NDEBUG
    grid_ = form.grid;
#endif
    FindItems(form.grid.data(), form.grid.size(), items_, seen_);
  }

  char sep = '{';
  for (const Field& f : kFields) {
    *p++ = sep;
    sep = ',';
    *p++ = '"';
    p = Copy(p, f.name);
    p = Copy(p, "\":");
    switch (f.kind) {
      case Kind::Time: p = Number(p, t); break;
      case Kind::Event:
        *p++ = '"';
        p = Copy(p, ev.substr(0, kEventMax));
        *p++ = '"';
        break;
      case Kind::Number: p = Number(p, f.number(form)); break;
      case Kind::CookList: {
        const auto& values = form.*f.list;
        *p++ = '[';
        for (size_t i = 0; i < values.size(); ++i) {
          if (i) *p++ = ',';
          p = Number(p, values[i]);
        }
        *p++ = ']';
        break;
      }
      case Kind::Items:
        *p++ = '[';
        for (int k = 0; k < kItemCount; ++k) {
          if (k) *p++ = ',';
          if (!seen_[k]) {
            p = Copy(p, "null");
            continue;
          }
          *p++ = '[';
          p = Number(p, items_[k][0]);
          *p++ = ',';
          p = Number(p, items_[k][1]);
          *p++ = ']';
        }
        *p++ = ']';
        break;
      case Kind::Timers:
        *p++ = '[';
        for (int i = 0; i < 4; ++i) {
          if (i) *p++ = ',';
          *p++ = scheduler.timer(i).enabled() ? '1' : '0';
        }
        *p++ = ']';
        break;
    }
  }
  return Copy(p, "}\n");
}

}  // namespace gorimon
