/*
 * Turns a recording's text into a ProofResult by parsing it as a script, replaying its ended games
 * with a font opened on demand, and keeping the best score. The checks run cheapest first (byte
 * size, parse, game-time length), so the font is opened only for a script that passed them all.
 * RunProofWorker wraps this in resource limits, reading the recording from standard input and
 * writing the result as one line. EncodeProof and DecodeProof are the two ends of that line: kind,
 * score, day and line number separated by spaces, then the message with its line breaks turned
 * into spaces.
 */
#include "host/server/proof.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <new>
#include <sstream>
#include <vector>

#include "host/ended_games.h"
#include "host/replay/replay.h"
#include "host/script.h"
#include "host/session.h"
#include "platform/glyphfile/glyph_file.h"

namespace gorimon {

// Reads the whole file into memory and hands its bytes to the glyph-file backend as a Japanese
// face. On failure `error` holds the reason: from errno when the file cannot be opened, or from
// the backend's Read otherwise.
std::unique_ptr<platform::Font> OpenGlyphFont(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot read the glyph file " + path + ": " + std::strerror(errno);
    return nullptr;
  }
  std::stringstream bytes;
  bytes << in.rdbuf();
  auto backend = platform::GlyphFileBackend::Read(bytes.str(), error, platform::Script::Japanese, path);
  if (!backend) return nullptr;
  return std::make_unique<platform::Font>(std::move(backend));
}

ProofResult ProveRecording(const std::string& recording, const ProofFont& openFont) {
  ProofResult result;
  if (recording.size() > kMaxRecordingBytes) {
    result.kind = ProofResult::kTooLarge;
    result.message = "the recording is larger than 1 MiB";
    return result;
  }
  std::vector<ScriptLine> script;
  ScriptError error;
  if (!ParseRecording(recording, &script, &error, ScriptLimits{kMaxScriptBytes, kMaxRecordingLines})) {
    result.kind = ProofResult::kBadScript;
    result.line = error.lineNumber;
    result.message = error.message;
    return result;
  }
  // script.back().t is the last line's time on the virtual clock. With 14 400 000 ms as the limit,
  // the message reads "longer than 4 hours".
  if (script.back().t > kMaxProofGameMs) {
    result.kind = ProofResult::kTooLarge;
    result.line = script.back().lineNumber;
    result.message = "the recording lasts longer than " + std::to_string(kMaxProofGameMs / 3600000) +
                     " hours of game time, more than a proof replays";
    return result;
  }
  // When the font fails, kind keeps its default kFailed and message holds the font's reason.
  std::unique_ptr<platform::Font> font = openFont(&result.message);
  if (!font) return result;

  // The best of its games, the earlier on a tie.
  bool any = false;
  for (const EndedGameFacts& game : EndedGames(script, *font)) {
    if (any && game.score <= result.score) continue;
    any = true;
    result.score = game.score;
    result.day = game.day;
  }
  // With no ended game, score and day stay 0.
  result.kind = any ? ProofResult::kProven : ProofResult::kUnfinished;
  return result;
}

std::string EncodeProof(const ProofResult& r) {
  std::string message = r.message;
  for (char& c : message)
    if (c == '\n' || c == '\r') c = ' ';
  return std::to_string(static_cast<int>(r.kind)) + " " + std::to_string(r.score) + " " + std::to_string(r.day) + " " +
         std::to_string(r.line) + " " + message + "\n";
}

bool DecodeProof(const std::string& line, ProofResult* r) {
  int kind = 0;
  long long score = 0, lineNumber = 0;
  int day = 0, used = 0;
  // The space before %n skips all whitespace, so `used` points at the message's first character.
  // %n is not counted in sscanf's return, hence 4. For "0 1200 3 0 \n" the message comes out
  // empty.
  if (std::sscanf(line.c_str(), "%d %lld %d %lld %n", &kind, &score, &day, &lineNumber, &used) != 4) return false;
  // Rejects numbers outside the enum, so a garbled line is never cast to an unnamed Kind.
  if (kind < ProofResult::kProven || kind > ProofResult::kOverLimit) return false;
  r->kind = static_cast<ProofResult::Kind>(kind);
  r->score = score;
  r->day = day;
  r->line = lineNumber;
  r->message = line.substr(static_cast<size_t>(used));
  while (!r->message.empty() && r->message.back() == '\n') r->message.pop_back();
  return true;
}

int RunProofWorker(const std::string& glyphPath, int cpuSeconds, size_t memoryBytes) {
  // Limits first, before a byte of the recording is read.
  const rlimit cpu{static_cast<rlim_t>(cpuSeconds), static_cast<rlim_t>(cpuSeconds) + 1};
  // The hard limit is one second above the soft one: the soft limit sends SIGXCPU and the hard one
  // SIGKILL, and the prover reports either as kOverLimit.
  setrlimit(RLIMIT_CPU, &cpu);
  const rlimit none{0, 0};
  setrlimit(RLIMIT_CORE, &none);
  // A file size limit of 0 refuses writes to regular files; standard output is a pipe, which this
  // limit does not touch.
  setrlimit(RLIMIT_FSIZE, &none);
#if !defined(__SANITIZE_ADDRESS__)
  // AddressSanitizer reserves terabytes of address space for its shadow.
  const rlimit memory{memoryBytes, memoryBytes};
  // With the address space capped, an oversized allocation throws std::bad_alloc, which is caught
  // below.
  setrlimit(RLIMIT_AS, &memory);
#else
  (void)memoryBytes;
#endif
  std::string recording;
  char buf[1 << 16];
  for (;;) {
    ssize_t got = read(0, buf, sizeof buf);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    recording.append(buf, static_cast<size_t>(got));
    // Reading stops one chunk past the limit, and ProveRecording then reports kTooLarge on the
    // size.
    if (recording.size() > kMaxRecordingBytes) break;
  }
  ProofResult result;
  try {
    result = ProveRecording(recording, [&](std::string* error) { return OpenGlyphFont(glyphPath, error); });
  } catch (const std::bad_alloc&) {
    result.kind = ProofResult::kOverLimit;
    // For example, 536870912 bytes >> 20 gives "512 MiB".
    result.message = "the proof needed more than " + std::to_string(memoryBytes >> 20) + " MiB of memory";
  }
  const std::string line = EncodeProof(result);
  // Exits 0 only if the whole line goes out in one write; otherwise it exits 1, which the prover
  // counts as a failed proof.
  return write(1, line.data(), line.size()) == static_cast<ssize_t>(line.size()) ? 0 : 1;
}

}  // namespace gorimon
