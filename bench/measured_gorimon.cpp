// The game as players run it, with a probe on its window for the window
// benchmarks (window_bench.sh, page_bench.mjs): at exit it reports how long
// the first frame took (and, on the wall clock, when it went up, so a script
// that noted the launch can tell the time from launch) and each timer's
// tick count and mean period. With GORIMON_VIRTUAL_PAD set, a gamepad with
// no hands is attached, for the idle cost of polling one.
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "host/program.h"
#include "host/window/window_host.h"

namespace {

class Stats : public gorimon::WindowProbe {
 public:
  void firstFrame() override {
    firstFrameMs_ = static_cast<int64_t>(SDL_GetTicks64() - start_);
    firstFrameWallClock_ =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  }
  void handlerRan(const char* ev) override {
    if (ev[0] != 'T') return;  // keys
    const int timer = ev[5] - '1';
    const auto t = static_cast<int64_t>(SDL_GetTicks64() - start_);
    if (ticks_[timer]++ == 0) first_[timer] = t;
    last_[timer] = t;
  }
  void padsStarted() override {
    if (std::getenv("GORIMON_VIRTUAL_PAD")) SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15, 0);
  }
  void done(int frames) override {
    std::fprintf(stderr, "gorimon stats: first frame %lld ms after start, at %.6f s on the wall clock, %d frames\n",
                 static_cast<long long>(firstFrameMs_), firstFrameWallClock_, frames);
    for (int i = 0; i < 4; ++i)
      if (ticks_[i] > 1)
        std::fprintf(stderr, "gorimon stats: Timer%d %d ticks, mean period %.3f ms\n", i + 1, ticks_[i],
                     double(last_[i] - first_[i]) / (ticks_[i] - 1));
  }

 private:
  Uint64 start_ = SDL_GetTicks64();
  int64_t firstFrameMs_ = -1;
  double firstFrameWallClock_ = 0;  // seconds since the epoch
  int ticks_[4] = {};
  int64_t first_[4] = {}, last_[4] = {};
};

}  // namespace

int main(int argc, char** argv) {
  Stats stats;
  return gorimon::RunProgram(argc, argv, &stats);
}
