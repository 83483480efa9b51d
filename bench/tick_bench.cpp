// One play tick (day 4, three cooks, drawing included), timed the same way
// natively and under Node, with the glyph-file font in both so that only the
// compiler and the machine differ. Prints the median of 7 runs.
// usage: tick_bench GLYPH-FILE          (native)
//        node tick_bench.js GLYPH-FILE  (the browser build's)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include "busy_day.h"
#include "host/replay/replay.h"
#include "platform/glyphfile/glyph_file.h"

using gorimon::TForm1;
using gorimon::bench::StartBusyDay;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tick_bench GLYPH-FILE\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  std::string error;
  auto backend = platform::GlyphFileBackend::Read(bytes.str(), &error);
  if (!backend) {
    std::fprintf(stderr, "tick_bench: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  platform::Font font(std::move(backend));
  platform::SilentSound sound;
  gorimon::GameSession session(font, sound, nullptr);
  TForm1& f = session.form();
  StartBusyDay(f);
  for (int i = 0; i < 40; ++i) f.Timer1Timer();  // into the middle of the day

  constexpr int kTicks = 20000;
  std::vector<double> runs;
  for (int run = 0; run < 7; ++run) {
    double total = 0;
    int timed = 0;
    while (timed < kTicks) {
      auto start = std::chrono::steady_clock::now();
      int n = 0;
      for (; n < 200 && f.phase == 100; ++n) f.Timer1Timer();
      total += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
      timed += n;
      if (f.phase != 100) StartBusyDay(f);  // caught or cleared: a fresh day, untimed
    }
    runs.push_back(total / timed);
  }
  std::sort(runs.begin(), runs.end());
  std::printf("one play tick: %.2f us (median of 7 runs of %d ticks; fastest %.2f us)\n", runs[3], kTicks, runs[0]);
  return 0;
}
