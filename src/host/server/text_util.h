// Small text pieces the server's answers need: JSON strings, query strings,
// URL paths, HTTP dates.
#pragma once

#include <cstdint>
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace gorimon {

// `s` as a JSON string, quotes included; every byte of UTF-8 text kept.
std::string JsonString(std::string_view s);
// {"error": message}
std::string JsonError(std::string_view message);
// ms since the epoch as 2024-05-01T12:34:56.789Z
std::string IsoTime(int64_t ms);

// Percent-decodes `s` ('+' is a space when `plus`); nullopt for a broken
// escape.
std::optional<std::string> PercentDecode(std::string_view s, bool plus);
// The query string's parameters (the last of each name wins); nullopt when
// one is badly escaped.
std::optional<std::map<std::string, std::string>> ParseQuery(std::string_view query);

// RFC 7231 date (IMF-fixdate) of a time, and back.
std::string HttpDate(time_t t);
std::optional<time_t> ParseHttpDate(const std::string& s);

// `s` with every byte outside printable ASCII as \xNN: safe for a log line.
std::string LogSafe(std::string_view s, size_t max = 300);

}  // namespace gorimon
