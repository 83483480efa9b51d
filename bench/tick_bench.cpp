// One play tick (day 4, three cooks, drawing included), timed the same way
// natively and under Node, with the glyph-file font in both so that only the
// compiler and the machine differ. Prints the median of 7 runs after one
// untimed (the engine compiles the hot code again, optimised, meanwhile), on
// the wall clock and in the process's CPU time: on a machine shared with
// other work, time spent waiting for a core counts on the wall clock only.
// usage: tick_bench GLYPH-FILE          (native)
//        node tick_bench.js GLYPH-FILE  (the browser build's)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>
#include <vector>

#include "busy_day.h"
#include "host/replay/replay.h"
#include "platform/glyphfile/glyph_file.h"

using gorimon::TForm1;
using gorimon::bench::StartBusyDay;

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
EM_JS(double, CpuMicroseconds, (), {
  const u = process.cpuUsage();
  return u.user + u.system;
});
#else
static double CpuMicroseconds() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}
#endif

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
  std::vector<double> wall, cpu;
  for (int run = 0; run < 8; ++run) {
    double total = 0, totalCpu = 0;
    int timed = 0;
    while (timed < kTicks) {
      auto start = std::chrono::steady_clock::now();
      const double startCpu = CpuMicroseconds();
      int n = 0;
      for (; n < 200 && f.phase == 100; ++n) f.Timer1Timer();
      totalCpu += CpuMicroseconds() - startCpu;
      total += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
      timed += n;
      if (f.phase != 100) StartBusyDay(f);  // caught or cleared: a fresh day, untimed
    }
    if (run == 0) continue;  // the warm-up
    wall.push_back(total / timed);
    cpu.push_back(totalCpu / timed);
  }
  std::sort(wall.begin(), wall.end());
  std::sort(cpu.begin(), cpu.end());
  std::printf("one play tick: %.2f us (median of 7 runs of %d ticks; fastest %.2f us); CPU time %.2f us\n", wall[3],
              kTicks, wall[0], cpu[3]);
  return 0;
}
