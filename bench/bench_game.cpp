// CPU cost of the game's heavy moments. Run with `make bench`; each prints
// the median of its repetitions.
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "bot.h"
#include "busy_day.h"
#include "host/live_game.h"
#include "host/script.h"
#include "host/window/stuck_game.h"
#include "platform/freetype/freetype_face.h"
#include "support.h"

using gorimon::TForm1;
using gorimon::bench::StartBusyDay;
using gorimon::test::Game;

namespace {

void PlayTick(benchmark::State& state) {
  Game g;
  StartBusyDay(g.form());
  TForm1& f = g.form();
  for (int i = 0; i < 40; ++i) f.Timer1Timer();  // into the middle of the day
  for (auto _ : state) {
    f.Timer1Timer();
    if (f.phase != 100) {  // caught or cleared: a fresh day, untimed
      state.PauseTiming();
      StartBusyDay(g.form());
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
    auto session = std::make_unique<gorimon::GameSession>(*font, sound, nullptr);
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

// Replay mode's speed, as `gorimon --replay SCRIPT --trace /dev/null` runs:
// half an hour of virtual play by the bot (several days, games restarted
// when lost) replayed from its script, drawing included, every trace line
// written to /dev/null, glyphs rendered afresh (an empty cache). Recording
// the script (the bot's own thinking) and opening the font are not timed.
const std::vector<gorimon::ScriptLine>& BotScript() {
  static const std::vector<gorimon::ScriptLine> script = [] {
    Game g;
    std::istringstream text(gorimon::test::RecordBotGame(g.session, 30 * 60 * 1000));
    std::vector<gorimon::ScriptLine> lines;
    gorimon::ScriptError error;
    if (!gorimon::ParseScript(text, &lines, &error)) throw std::runtime_error("bad bot script: " + error.message);
    return lines;
  }();
  return script;
}

void ReplayThroughput(benchmark::State& state) {
  const std::vector<gorimon::ScriptLine>& script = BotScript();
  const int64_t virtualMs = script.back().t;
  for (auto _ : state) {
    state.PauseTiming();
    auto font = platform::OpenSystemFont();
    platform::SilentSound sound;
    std::vector<char> buffer(size_t(1) << 20);  // as gorimon --replay has it
    std::ofstream trace;
    trace.rdbuf()->pubsetbuf(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    trace.open("/dev/null");
    state.ResumeTiming();
    auto start = std::chrono::steady_clock::now();
    {
      gorimon::GameSession session(*font, sound, &trace);
      gorimon::RunScript(
          session, script, [](const platform::Surface&, const std::string&, std::string*) { return true; }, std::cerr);
      trace.flush();
    }
    double wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    state.counters["x_real_time"] = double(virtualMs) / wall;
    state.PauseTiming();
    font.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(ReplayThroughput)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);

// What the window's loop pays each round so that a signal's watcher can
// save a stuck game: StuckGame::publish after every advance. The bot's half
// hour played live in rounds of 16 ms (a frame), its inputs given as the
// window gives them, with (1) and without (0) the publishing; per round.
struct NoStore : gorimon::HighScoreStore {
  int load() override { return 0; }
  bool save(int) override { return false; }
  void keepBestWith(std::function<std::string()>) override {}
  void keepLast(std::string_view) override {}
};

void LiveRounds(benchmark::State& state) {
  const std::vector<gorimon::ScriptLine>& script = BotScript();
  const bool publish = state.range(0) != 0;
  auto font = platform::OpenSystemFont();
  platform::SilentSound sound;
  NoStore store;
  int64_t rounds = 0;
  size_t recorded = 0;
  for (auto _ : state) {
    state.PauseTiming();
    gorimon::LiveGame game(gorimon::LiveSetup{*font, nullptr, sound, gorimon::Language::Japanese, 1024, 768, &store,
                                              nullptr, "a bench", {}});
    gorimon::StuckGame stuck("/nonexistent/high-score");
    game.play(0);
    state.ResumeTiming();
    size_t next = 0;
    for (int64_t real = 0; next < script.size(); real += 16, ++rounds) {
      for (; next < script.size() && script[next].t <= real; ++next) {
        const gorimon::ScriptLine& l = script[next];
        switch (l.verb) {
          case gorimon::ScriptLine::Key: game.type(real, l.value, false); break;
          case gorimon::ScriptLine::Down:
          case gorimon::ScriptLine::Up: game.hold(real, l.value, l.verb == gorimon::ScriptLine::Down); break;
          case gorimon::ScriptLine::Focus: game.focus(real, l.value != 0); break;
          default: break;
        }
      }
      game.advance(real);
      if (publish) stuck.publish(game);
    }
    recorded = game.recording().size();
  }
  state.counters["ns_per_round"] =
      benchmark::Counter(static_cast<double>(rounds), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["recording_bytes"] = static_cast<double>(recorded);
}
BENCHMARK(LiveRounds)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);

// One round's publishing when nothing new was recorded (most rounds), on a
// recording as long as the bot's half hour.
void StuckPublish(benchmark::State& state) {
  auto font = platform::OpenSystemFont();
  platform::SilentSound sound;
  NoStore store;
  gorimon::LiveGame game(gorimon::LiveSetup{*font, nullptr, sound, gorimon::Language::Japanese, 1024, 768, &store,
                                            nullptr, "a bench", {}});
  gorimon::StuckGame stuck("/nonexistent/high-score");
  game.play(0);
  for (const gorimon::ScriptLine& l : BotScript())
    if (l.verb == gorimon::ScriptLine::Down || l.verb == gorimon::ScriptLine::Up)
      game.hold(l.t, l.value, l.verb == gorimon::ScriptLine::Down);
  stuck.publish(game);
  for (auto _ : state) stuck.publish(game);
  state.counters["recording_bytes"] = static_cast<double>(game.recording().size());
}
BENCHMARK(StuckPublish)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
