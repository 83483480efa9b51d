// The proof of one recording: the game replays it, on the virtual clock and
// with the same GameSession as `gorimon --replay`, and the best final score
// of a game in it that ended is what it earned. Runs in a worker process of
// its own (prover.h), so a recording that crashes or hangs the game takes
// nothing else with it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/text.h"

namespace gorimon {

// What one recording may ask of a proof. A 1 MiB recording holds some
// 170 000 lines at most; the virtual clock is what costs: some 60 ms of CPU
// a virtual half hour here, so four hours are well under a second.
constexpr size_t kMaxRecordingBytes = size_t(1) << 20;
constexpr size_t kMaxRecordingLines = 200'000;
constexpr int64_t kMaxProofGameMs = 4 * 3600 * 1000;

struct ProofResult {
  enum Kind {
    kProven,      // a game in it ended: `score`, `day`
    kUnfinished,  // a sound script, but no game in it ended
    kBadScript,   // not a script: `line`, `message`
    kTooLarge,    // a script beyond the limits above: `message`
    kFailed,      // the proof itself failed (crashed): `message`
    kOverLimit,   // the proof ran out of its CPU time, time or memory: `message`
  } kind = kFailed;
  int64_t score = 0;
  int day = 0;
  int64_t line = 0;
  std::string message;
};

// The face a proof draws with (the language changes no rule, so always the
// Japanese one): nullptr and the reason when there is none.
using ProofFont = std::function<std::unique_ptr<platform::Font>(std::string* error)>;
// The glyph file's Japanese face (the server's: measured quicker to start
// than FreeType and fontconfig, bench/README.md).
std::unique_ptr<platform::Font> OpenGlyphFont(const std::string& path, std::string* error);

// Replays `recording`. Shots are skipped: a recording writes no file.
ProofResult ProveRecording(const std::string& recording, const ProofFont& font);

// One line a result, for the way back from the worker process; and back.
std::string EncodeProof(const ProofResult& result);
bool DecodeProof(const std::string& line, ProofResult* result);

// The worker's side: sets its own limits, reads a recording on standard
// input, writes its EncodeProof line on standard output; the exit status is
// 0 once the line is written.
int RunProofWorker(const std::string& glyphPath, int cpuSeconds, size_t memoryBytes);

}  // namespace gorimon
