#include "host/player_name.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace gorimon {

namespace {

// The code points of `s`, or false when it is not well-formed UTF-8.
bool Decode(const std::string& s, std::vector<uint32_t>* out) {
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    int more;
    uint32_t c, least;
    if (b < 0x80) {
      more = 0, c = b, least = 0;
    } else if (b >= 0xC2 && b < 0xE0) {
      more = 1, c = b & 0x1Fu, least = 0x80;
    } else if (b >= 0xE0 && b < 0xF0) {
      more = 2, c = b & 0x0Fu, least = 0x800;
    } else if (b >= 0xF0 && b < 0xF5) {
      more = 3, c = b & 0x07u, least = 0x10000;
    } else {
      return false;
    }
    if (s.size() - i - 1 < static_cast<size_t>(more)) return false;
    for (int k = 1; k <= more; ++k) {
      const auto t = static_cast<unsigned char>(s[i + k]);
      if ((t & 0xC0) != 0x80) return false;
      c = (c << 6) | (t & 0x3Fu);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    if (out) out->push_back(c);
    i += static_cast<size_t>(more) + 1;
  }
  return true;
}

bool IsSpace(uint32_t c) {
  return c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// Controls, and the characters that steer the layout of the text around
// them (a name is shown inside a line of the board, as text).
bool Unprintable(uint32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0xAD || c == 0x061C || (c >= 0x200B && c <= 0x200F) ||
         (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF || (c >= 0xFFF9 && c <= 0xFFFB) ||
         (c & 0xFFFE) == 0xFFFE || (c >= 0xFDD0 && c <= 0xFDEF) || (c >= 0xE0000 && c <= 0xE007F);
}

}  // namespace

bool IsUtf8(const std::string& bytes) { return Decode(bytes, nullptr); }

bool NormalisePlayerName(const std::string& name, std::string* shown, std::string* error) {
  std::vector<uint32_t> cps;
  if (!Decode(name, &cps)) {
    *error = "the name is not UTF-8 text";
    return false;
  }
  // Where the name starts and ends in code points and in bytes.
  size_t first = 0, last = cps.size();
  while (first < last && IsSpace(cps[first])) ++first;
  while (last > first && IsSpace(cps[last - 1])) --last;
  if (first == last) {
    *error = "the name is empty";
    return false;
  }
  if (last - first > static_cast<size_t>(kMaxPlayerNameChars)) {
    *error = "the name is longer than " + std::to_string(kMaxPlayerNameChars) + " characters";
    return false;
  }
  for (size_t i = first; i < last; ++i)
    if (Unprintable(cps[i])) {
      *error = "the name holds a control or layout character (U+" + [](uint32_t c) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%04X", static_cast<unsigned>(c));
        return std::string(buf);
      }(cps[i]) + ")";
      return false;
    }
  // Back to bytes: the code points are well formed, so the byte offsets are
  // found by counting lead bytes.
  size_t begin = 0, end = name.size(), seen = 0;
  for (size_t i = 0; i < name.size(); ++i) {
    if ((static_cast<unsigned char>(name[i]) & 0xC0) == 0x80) continue;
    if (seen == first) begin = i;
    if (seen == last) {
      end = i;
      break;
    }
    ++seen;
  }
  *shown = name.substr(begin, end - begin);
  return true;
}

}  // namespace gorimon
