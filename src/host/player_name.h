// A player's name on a board of scores: the one rule for the server's hall
// of fame and the local one.
#pragma once

#include <string>

namespace gorimon {

constexpr int kMaxPlayerNameChars = 16;

// True when `name` (UTF-8) is a name a board shows: spaces at either end
// dropped, then 1 to kMaxPlayerNameChars characters (code points, not bytes),
// none of them a control or a character that changes how the text around it
// is laid out (line and paragraph separators, direction overrides), nor a
// space of its own row. `shown` gets the name as the board keeps it; false
// with the reason, in words a player reads, in `error`.
bool NormalisePlayerName(const std::string& name, std::string* shown, std::string* error);

// True when `bytes` is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing past U+10FFFF).
bool IsUtf8(const std::string& bytes);

}  // namespace gorimon
