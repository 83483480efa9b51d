// libFuzzer target for the files the game reads from outside: the replay
// script parser and the glyph file reader must never crash, hang or read out
// of bounds, whatever bytes they are given, and what they accept is sound.
// An input that starts as a glyph file does (corpus/small.glyphs: "A", "?"
// and "あ" at two sizes, made by MakeGlyphFile) goes to the glyph reader,
// anything else to the script parser.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "host/script.h"
#include "platform/glyphfile/glyph_file.h"

namespace {

// Accepted: no line too long, times never decrease and stay in range,
// exactly the last line is `end`, and no line ends in CR alone.
void Script(const std::string& text) {
  std::istringstream in(text);
  std::vector<gorimon::ScriptLine> lines;
  gorimon::ScriptError error;
  if (!gorimon::ParseScript(in, &lines, &error)) {
    if (error.lineNumber < 1 || error.message.empty()) std::abort();
    return;
  }
  for (size_t from = 0, to; from < text.size(); from = to + 1) {
    to = text.find('\n', from);
    if (to == std::string::npos) to = text.size();
    if (to - from > gorimon::kMaxScriptLineBytes) std::abort();
    const size_t cr = text.find('\r', from);
    if (cr < to && text.find_first_not_of(" \t\r", cr) < to) std::abort();
  }
  if (lines.empty() || lines.back().verb != gorimon::ScriptLine::End) std::abort();
  // A limit of bytes at the script's own size reads it the same; one byte
  // less refuses it, naming the limit.
  auto limited = [&](uint64_t maxBytes, std::vector<gorimon::ScriptLine>* out, gorimon::ScriptError* e) {
    size_t at = 0;
    return gorimon::ParseScript(
        [&](char* buf, size_t n) -> ssize_t {
          n = std::min(n, text.size() - at);
          std::memcpy(buf, text.data() + at, n);
          at += n;
          return static_cast<ssize_t>(n);
        },
        out, e, {maxBytes, SIZE_MAX});
  };
  std::vector<gorimon::ScriptLine> same;
  if (!limited(text.size(), &same, &error) || same.size() != lines.size()) std::abort();
  if (limited(text.size() - 1, &same, &error) || error.message.find("goes on past") == std::string::npos) std::abort();
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0 && lines[i].t < lines[i - 1].t) std::abort();
    if (lines[i].t > gorimon::kMaxScriptTimeMs) std::abort();
    if (i + 1 < lines.size() && lines[i].verb == gorimon::ScriptLine::End) std::abort();
    if (lines[i].verb == gorimon::ScriptLine::Key && (lines[i].value < 0 || lines[i].value > 255)) std::abort();
  }
}

// Refused with the message the hosts show; or accepted, and then every
// size asks nothing impossible of it, and text of any bytes draws, in both
// styles, through the font that the game uses.
void GlyphFile(const std::string& bytes) {
  for (platform::Script script : {platform::Script::Japanese, platform::Script::Latin}) {
    std::string error;
    auto backend = platform::GlyphFileBackend::Read(bytes, &error, script);
    if (!backend) {
      if (error.rfind("gorimon.glyphs is damaged: ", 0) != 0) std::abort();
      continue;
    }
    for (int ppem = 1; ppem <= 100; ++ppem)
      if (backend->ascent(ppem) < 0 || backend->descent(ppem) < 0) std::abort();
    std::string every;  // every byte from a space up, lead bytes taking the next as trail
    for (int b = 0x20; b < 0x100; ++b) every += static_cast<char>(b);
    for (char32_t c : backend->decode(every))
      if (c != U'?') backend->encode(platform::EncodeUtf8(std::u32string(1, c)));  // throws if not in the table
    platform::Font font(std::move(backend));
    platform::Surface surface(64, 32);
    for (int ppem : {5, 17})
      for (bool bold : {false, true}) font.drawPixels(surface, 2, 2, ppem, bold, 0xFFFFFF, every, 0x000000u);
  }
}

}  // namespace

// Inputs must be able to go past the longest line a script may have, or the
// fuzzer never sees that limit at work.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  for (int i = 1; i < *argc; ++i) {
    const char* arg = (*argv)[i];
    if (std::strncmp(arg, "-max_len=", 9) == 0 && std::strtoull(arg + 9, nullptr, 10) <= gorimon::kMaxScriptLineBytes) {
      std::fprintf(stderr, "fuzz_inputs: %s does not reach past the %zu-byte line limit\n", arg,
                   gorimon::kMaxScriptLineBytes);
      std::exit(1);
    }
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  if (bytes.rfind("GRMGLYF", 0) == 0)
    GlyphFile(bytes);
  else
    Script(bytes);
  return 0;
}
