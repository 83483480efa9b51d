// The five cues as a player hears them: no offset (every note would start
// with a thump), nothing near full scale, one loudness for all (the pickup
// blip, heard most, no louder than the jingles), nothing up near the top of
// the band (harmonics folded back from above it sound as stray whistles, and
// steps click), and the lengths the game's events are timed to.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "support.h"

using gorimon::test::Slurp;

namespace {

struct Cue {
  int rate = 0, channels = 0, bits = 0;
  std::vector<double> samples;  // -1 .. 1
};

uint32_t Le(const std::string& s, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(s[at + static_cast<size_t>(i)]);
  return v;
}

// A plain PCM WAV file: its format and its samples.
Cue ReadWav(const std::string& path) {
  Cue cue;
  std::string s = Slurp(path);
  if (s.size() < 12 || s.compare(0, 4, "RIFF") != 0 || s.compare(8, 4, "WAVE") != 0) return cue;
  for (size_t at = 12; at + 8 <= s.size();) {
    std::string id = s.substr(at, 4);
    size_t size = Le(s, at + 4, 4), body = at + 8;
    if (body + size > s.size()) break;
    if (id == "fmt ") {
      cue.channels = static_cast<int>(Le(s, body + 2, 2));
      cue.rate = static_cast<int>(Le(s, body + 4, 4));
      cue.bits = static_cast<int>(Le(s, body + 14, 2));
    } else if (id == "data" && cue.bits == 16) {
      for (size_t i = 0; i + 1 < size; i += 2)
        cue.samples.push_back(static_cast<int16_t>(Le(s, body + i, 2)) / 32768.0);
    }
    at = body + size + (size & 1);
  }
  return cue;
}

// The share of the signal's energy at `hz` and above, by its spectrum.
double ShareAbove(const std::vector<double>& x, int rate, double hz) {
  size_t n = 1;
  while (n < x.size()) n *= 2;
  std::vector<std::complex<double>> a(n);
  std::copy(x.begin(), x.end(), a.begin());
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (size_t len = 2; len <= n; len <<= 1) {
    std::complex<double> step = std::polar(1.0, -2 * M_PI / static_cast<double>(len));
    for (size_t i = 0; i < n; i += len) {
      std::complex<double> w = 1;
      for (size_t k = 0; k < len / 2; ++k, w *= step) {
        std::complex<double> u = a[i + k], v = a[i + k + len / 2] * w;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
      }
    }
  }
  double all = 0, high = 0;
  size_t from = static_cast<size_t>(hz * static_cast<double>(n) / rate);
  for (size_t k = 1; k < n / 2; ++k) {
    double e = std::norm(a[k]);
    all += e;
    if (k >= from) high += e;
  }
  return all > 0 ? high / all : 0;
}

double Db(double v) { return 20 * std::log10(std::max(v, 1e-12)); }

}  // namespace

TEST(Cues, LevelsAndSpectra) {
  struct Want {
    int number;
    size_t frames;  // what the game's events are timed to
  } cues[] = {{2, 3968}, {3, 28221}, {4, 33736}, {5, 30431}, {6, 33734}};
  double blipRms = 0, quietest = 1e9, loudest = -1e9;
  for (const Want& want : cues) {
    std::string name = std::to_string(want.number) + ".wav";
    Cue cue = ReadWav(std::string(GORIMON_SOURCE_DIR) + "/assets/" + name);
    ASSERT_EQ(cue.channels, 1) << name;
    ASSERT_EQ(cue.rate, 22050) << name;
    ASSERT_EQ(cue.bits, 16) << name;
    ASSERT_EQ(cue.samples.size(), want.frames) << name;
    const std::vector<double>& x = cue.samples;
    double sum = 0, squares = 0, peak = 0;
    for (double v : x) {
      sum += v;
      squares += v * v;
      peak = std::max(peak, std::abs(v));
    }
    double mean = sum / static_cast<double>(x.size()), rms = Db(std::sqrt(squares / static_cast<double>(x.size())));
    double high = 10 * std::log10(std::max(ShareAbove(x, cue.rate, 9000), 1e-12));
    std::printf("%s: mean %+.4f, peak %.2f dBFS, RMS %.2f dBFS, above 9 kHz %.1f dB\n", name.c_str(), mean, Db(peak),
                rms, high);
    EXPECT_LT(std::abs(mean), 0.005) << name << ": an offset makes every note start with a thump";
    EXPECT_LE(Db(peak), -1.0) << name << " peaks too near full scale";
    EXPECT_LT(high, -40.0) << name << ": energy above 9 kHz (folded harmonics, clicks)";
    EXPECT_LT(std::abs(x.front()) + std::abs(x.back()), 1e-3) << name << " starts or ends with a step";
    if (want.number == 2) {
      blipRms = rms;
    } else {
      quietest = std::min(quietest, rms);
      loudest = std::max(loudest, rms);
    }
  }
  EXPECT_LE(std::max(loudest, blipRms) - std::min(quietest, blipRms), 2.0) << "the cues' loudness (RMS) differs";
  EXPECT_LE(blipRms, quietest) << "the pickup blip is louder than a jingle";
}
