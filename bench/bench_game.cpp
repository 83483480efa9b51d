// CPU cost of the game's heavy moments. Run with `make bench`; each prints
// the median of its repetitions.
#include <benchmark/benchmark.h>

#include <chrono>

#include "bot.h"
#include "platform/freetype/freetype_face.h"
#include "support.h"

using gorimon::TForm1;
using gorimon::test::Game;

namespace {

// Day 4: three cooks, full-size orders; the tick stopped so we drive it.
void StartBusyDay(Game& g) {
  TForm1& f = g.form();
  f.Timer1.stop();
  f.Timer4.stop();
  f.phase = 100;
  f.day = 4;
  f.queueSize = 8;
  f.StartDay();
  f.Timer1.stop();
  f.wantDX = -1;  // walk, so the tick redraws and picks up
}

void PlayTick(benchmark::State& state) {
  Game g;
  StartBusyDay(g);
  TForm1& f = g.form();
  for (int i = 0; i < 40; ++i) f.Timer1Timer();  // into the middle of the day
  for (auto _ : state) {
    f.Timer1Timer();
    if (f.phase != 100) {  // caught or cleared: a fresh day, untimed
      state.PauseTiming();
      StartBusyDay(g);
      state.ResumeTiming();
    }
  }
}
BENCHMARK(PlayTick)->Repetitions(5)->ReportAggregatesOnly(true)->ComputeStatistics(
    "min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });

void ZoomBannerWarm(benchmark::State& state) {
  Game g;
  TForm1& f = g.form();
  f.Timer4.stop();
  f.phase = 999;  // no screen follows the banner
  const std::string text = f.Sj(" ＧＡＭＥ ＯＶＥＲ");
  for (auto _ : state) {
    f.StartBanner(325, 220, 0xFFA000, text);
    for (int i = 0; i < 74; ++i) f.Timer3Timer();
  }
}
BENCHMARK(ZoomBannerWarm)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void ZoomBannerCold(benchmark::State& state) {
  const std::string text = platform::toCp932("　　Ｃ Ｌ Ｅ Ａ Ｒ");
  for (auto _ : state) {
    state.PauseTiming();
    auto font = platform::OpenSystemFont();  // an empty glyph cache
    gorimon::test::RecordingSound sound;
    auto session = std::make_unique<gorimon::ReplaySession>(*font, sound, nullptr);
    TForm1& f = session->form();
    f.Timer4.stop();
    f.phase = 999;
    state.ResumeTiming();
    f.StartBanner(325, 220, 0x20A0F0, text);
    for (int i = 0; i < 74; ++i) f.Timer3Timer();
    state.PauseTiming();
    session.reset();
    font.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(ZoomBannerCold)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(3)->ReportAggregatesOnly(true);

void WholeFloor(benchmark::State& state) {
  Game g;
  TForm1& f = g.form();
  f.Timer4.stop();
  for (auto _ : state) {
    f.BuildFloor();
    for (int p = 2; p <= 9; ++p) f.DrawItemImage(8 * p, 16, p);
  }
}
BENCHMARK(WholeFloor)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Replay mode's speed: half an hour of virtual play by the bot (several
// days, games restarted when lost), drawing included, no trace.
void ReplayThroughput(benchmark::State& state) {
  constexpr int64_t kVirtualMs = 30 * 60 * 1000;
  for (auto _ : state) {
    Game g;
    TForm1& f = g.form();
    gorimon::test::Bot bot;
    auto start = std::chrono::steady_clock::now();
    int64_t t = 0;
    int days = 0, phase = f.phase;
    while (t < kVirtualMs) {
      if (f.phase == 100) {
        int vk = bot.steer(f);
        g.session.keys().releaseAll();
        if (vk >= 0) g.session.keys().set(vk, true);
        t += 64;
      } else {
        if (f.menuKeysOn) g.session.key(13);
        t += 100;
      }
      g.runTo(t);
      if (phase != 40 && f.phase == 40) ++days;
      phase = f.phase;
    }
    double wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    state.counters["x_real_time"] = double(kVirtualMs) / wall;
    state.counters["days"] = days;
  }
}
BENCHMARK(ReplayThroughput)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace
