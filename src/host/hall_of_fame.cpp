/*
 * Keeps the hall of fame table in score order and moves it to and from text. Entering ranks a
 * score, inserts it and trims the tail, reporting recordings that no entry names any more.
 * Formatting and parsing share one header line and a seven-field, tab-separated layout. Parsing
 * checks the same order, count, ids and numbers that formatting produces.
 */
#include "host/hall_of_fame.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <ctime>

namespace gorimon {

namespace {

constexpr std::string_view kFirstLine = "# gorimon hall of fame, format 1";

// Writes '%', tab, CR and LF as '%' plus two hex digits (a tab becomes %09), so a name can never
// split a field or a line.
std::string Escape(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c == '%' || c == '\t' || c == '\n' || c == '\r') {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(c));
      out += hex;
    } else {
      out += c;
    }
  }
  return out;
}

std::optional<std::string> Unescape(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out += s[i];
      continue;
    }
    unsigned value = 0;
    // Two characters must follow the '%', so a trailing '%' or '%4' is rejected.
    if (i + 2 >= s.size()) return std::nullopt;
    const auto [end, ec] = std::from_chars(s.data() + i + 1, s.data() + i + 3, value, 16);
    if (ec != std::errc() || end != s.data() + i + 3) return std::nullopt;
    out += static_cast<char>(value);
    i += 2;
  }
  return out;
}

template <typename T>
bool Number(std::string_view s, T* out) {
  // A leading minus sign is refused here, since from_chars would accept one for the signed fields;
  // the check below also requires the whole field to parse.
  if (s.empty() || s[0] == '-') return false;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), *out);
  return ec == std::errc() && end == s.data() + s.size();
}

std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  for (size_t start = 0;;) {
    // Splits on every tab and keeps empty fields: 'a\t\tb' gives three fields, and a line with no
    // tab gives one.
    const size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
    if (tab == std::string_view::npos) return fields;
    start = tab + 1;
  }
}

}  // namespace

int FameRank(const std::vector<FameEntry>& table, int score) {
  if (score <= 0) return 0;
  size_t at = 0;
  while (at < table.size() && table[at].score >= score) ++at;
  return at < kFameSize ? static_cast<int>(at) + 1 : 0;
}

int EnterFame(std::vector<FameEntry>& table, FameEntry entry, std::vector<std::string>* dropped) {
  const int rank = FameRank(table, entry.score);
  if (rank == 0) return 0;
  table.insert(table.begin() + (rank - 1), std::move(entry));
  while (table.size() > kFameSize) {
    // Several entries may share one recording, so an id counts as dropped only when no remaining
    // entry names it.
    const std::string id = table.back().recording;
    table.pop_back();
    const bool named = std::any_of(table.begin(), table.end(), [&](const FameEntry& e) { return e.recording == id; });
    if (dropped && !named) dropped->push_back(id);
  }
  return rank;
}

std::string FormatFame(const std::vector<FameEntry>& table) {
  std::string out(kFirstLine);
  out += '\n';
  for (const FameEntry& e : table)
    out += std::to_string(e.score) + '\t' + std::to_string(e.day) + '\t' + std::to_string(e.when) + '\t' +
           std::to_string(e.lengthMs) + '\t' + std::to_string(e.startMs) + '\t' + e.recording + '\t' +
           Escape(e.name) + '\n';
  return out;
}

std::optional<std::vector<FameEntry>> ParseFame(std::string_view text, std::string* error) {
  std::vector<FameEntry> table;
  size_t lineNumber = 0;
  auto fail = [&](const std::string& why) {
    *error = "line " + std::to_string(lineNumber) + ": " + why;
    return std::nullopt;
  };
  // A final newline ends the text without making an empty line, so FormatFame's output reads back.
  // An empty line in the middle parses as one field and fails.
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (++lineNumber == 1) {
      if (line != kFirstLine) return fail("not a hall of fame (its first line is not \"" + std::string(kFirstLine) + "\")");
      continue;
    }
    const std::vector<std::string_view> f = Fields(line);
    FameEntry e;
    if (f.size() != 7 || !Number(f[0], &e.score) || !Number(f[1], &e.day) || !Number(f[2], &e.when) ||
        !Number(f[3], &e.lengthMs) || !Number(f[4], &e.startMs))
      return fail("not an entry (score, day, time, length, start, recording and name, apart by tabs)");
    if (!IsRecordingId(f[5])) return fail("the recording's name '" + std::string(f[5]) + "' is no plain file name");
    std::optional<std::string> name = Unescape(f[6]);
    if (!name || name->empty()) return fail("no name");
    e.recording = f[5];
    e.name = *name;
    if (e.score <= 0) return fail("a score of 0 has no place here");
    // Equal scores may follow each other, matching the order FameRank gives ties.
    if (!table.empty() && table.back().score < e.score) return fail("not in order, best first");
    if (table.size() == kFameSize) return fail("more than " + std::to_string(kFameSize) + " entries");
    table.push_back(std::move(e));
  }
  // Only text with no line at all fails here; a header on its own is an empty table.
  if (lineNumber == 0) {
    *error = "empty";
    return std::nullopt;
  }
  return table;
}

bool IsRecordingId(std::string_view id) {
  // A leading '.' is refused, which also keeps out '.' and '..'.
  if (id.empty() || id.size() > 100 || id[0] == '.') return false;
  return std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.';
  });
}

std::string FameDate(int64_t when) {
  const std::time_t t = static_cast<std::time_t>(when);
  char out[32] = "";
  // Returns an empty string when localtime cannot convert the time.
  if (const std::tm* local = std::localtime(&t)) std::strftime(out, sizeof out, "%Y-%m-%d %H:%M", local);
  return out;
}

std::string FameLength(int64_t lengthMs) {
  // Truncates to whole seconds: 65999 ms shows as 1:05.
  const int64_t seconds = lengthMs / 1000;
  char out[32];
  std::snprintf(out, sizeof out, "%lld:%02lld", static_cast<long long>(seconds / 60),
                static_cast<long long>(seconds % 60));
  return out;
}

}  // namespace gorimon
