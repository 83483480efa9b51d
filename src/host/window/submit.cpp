/*
 * Sends one hall-of-fame entry's kept recording to a board server and reports what the board
 * answers. SubmitToBoard finds the entry through the high score store, reads its recording from
 * the store's folder under a size cap, then POSTs it as plain text with libcurl to the base URL
 * plus "/api/games?name=". Collect gathers the answer into a capped string, and JsonValue picks
 * single keys out of it: "score" and "rank" mean the board took the game, "error" carries its
 * refusal. Each failure prints one line on standard error and returns 1.
 */
#include "host/window/submit.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "host/window/fame_commands.h"
#include "host/window/high_score_file.h"
#include "host/window/kept_folder.h"

#ifndef GORIMON_VERSION
// Used when the build defines no version; it only shows in the User-Agent, as "gorimon/0.0".
#define GORIMON_VERSION "0.0"
#endif

namespace gorimon {

namespace {

// A board takes at most 1 MiB; a little more is read so that it says so
// itself, and a kept file far larger is not read at all.
constexpr size_t kMaxSentBytes = size_t{16} << 20;
constexpr size_t kMaxAnswerBytes = 64 * 1024;

struct CurlDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct ListDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// libcurl's write callback, called with size * n bytes at a time; returning anything but that
// count makes curl_easy_perform fail with a write error, so an over-long answer is reported as a
// failure to send.
size_t Collect(char* data, size_t size, size_t n, void* out) {
  std::string& answer = *static_cast<std::string*>(out);
  const size_t bytes = size * n;
  if (answer.size() + bytes > kMaxAnswerBytes) return 0;  // no answer of the board's is that long
  answer.append(data, bytes);
  return bytes;
}

// The board's answers are small flat JSON objects: the value of `key`,
// a number or a string (its escapes undone), as it stands in `json`.
std::optional<std::string> JsonValueOrThrow(const std::string& json, const std::string& key) {
  // The quoted key is looked for anywhere in the text, so the first match wins, even one inside
  // another string value; a colon must follow it, with only whitespace between.
  const std::string quoted = "\"" + key + "\"";
  size_t at = json.find(quoted);
  if (at == std::string::npos) return std::nullopt;
  at = json.find_first_not_of(" \t\r\n", at + quoted.size());
  if (at == std::string::npos || json[at] != ':') return std::nullopt;
  at = json.find_first_not_of(" \t\r\n", at + 1);
  if (at == std::string::npos) return std::nullopt;
  if (json[at] != '"') {
    // Only digits and '-' are taken, so 12.5 reads as "12", and true or null give no value; when
    // the number runs to the end, end is npos and substr takes the rest.
    const size_t end = json.find_first_not_of("-0123456789", at);
    if (end == at) return std::nullopt;
    return json.substr(at, end - at);
  }
  std::string out;
  for (size_t i = at + 1; i < json.size(); ++i) {
    const char c = json[i];
    if (c == '"') return out;
    if (c != '\\') {
      out += c;
      continue;
    }
    // A backslash that ends the text leaves the string unclosed: no value.
    if (++i >= json.size()) break;
    switch (json[i]) {
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'u': {
        // Here i is at the 'u'; the four hex digits are at i+1 to i+4 and must all be there.
        if (i + 4 >= json.size()) return std::nullopt;
        unsigned cp = static_cast<unsigned>(std::stoul(json.substr(i + 1, 4), nullptr, 16));
        i += 4;
        // A pair of surrogates is one character.
        if (cp >= 0xD800 && cp < 0xDC00 && i + 6 < json.size() && json[i + 1] == '\\' && json[i + 2] == 'u') {
          const unsigned low = static_cast<unsigned>(std::stoul(json.substr(i + 3, 4), nullptr, 16));
          cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          i += 6;
        }
        // UTF-8 in one to four bytes by range: U+00E9 becomes 0xC0|0x03 = 0xC3, then 0x80|0x29 =
        // 0xA9.
        if (cp < 0x80) {
          out += static_cast<char>(cp);
        } else if (cp < 0x800) {
          out += static_cast<char>(0xC0 | (cp >> 6));
          out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
          out += static_cast<char>(0xE0 | (cp >> 12));
          out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
          out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
          out += static_cast<char>(0xF0 | (cp >> 18));
          out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
          out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
          out += static_cast<char>(0x80 | (cp & 0x3F));
        }
        break;
      }
      default: out += json[i]; break;  // \" \\ \/
    }
  }
  // No closing quote was found.
  return std::nullopt;
}

std::optional<std::string> JsonValue(const std::string& json, const std::string& key) {
  try {
    return JsonValueOrThrow(json, key);
  } catch (const std::exception&) {  // a \u escape that is no number
    return std::nullopt;
  }
}

// What a person reads of a board's message: no control characters.
std::string Printable(std::string s) {
  // So that a message from the server can move no cursor and send no escape sequence to the
  // terminal.
  for (char& c : s)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  return s;
}

}  // namespace

int SubmitToBoard(const Options& options) {
  const std::string where = HighScoreFile::DefaultPath();
  if (where.empty()) {
    std::fprintf(stderr, "gorimon: no home folder is known (HOME is not set): no hall of fame is kept\n");
    return 1;
  }
  HighScoreFile store(where, std::cerr);
  SetUpFame(store, PlayerName(options, LoadSettings()));
  FameEntry entry;
  std::string path;
  // An entry that is not found ends the command with status 1; this function prints nothing more
  // for it.
  if (!FindFameEntry(store, options.fameRank, &entry, &path)) return 1;
  // A kept file: opened without waiting, refused unless it is a regular file.
  std::string recording;
  int error = 0;
  // The kept file is read relative to this directory descriptor; when the open fails, errno from
  // it is the reason printed below.
  Fd folder(open(store.folder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  switch (folder.get() < 0 ? Slurp::kUnreadable
                           : ReadKeptFile(folder.get(), entry.recording, kMaxSentBytes, &recording, &error)) {
    case Slurp::kText: break;
    case Slurp::kTooLarge:
      std::fprintf(stderr, "gorimon: %s is larger than any board takes\n", path.c_str());
      return 1;
    case Slurp::kNotAFile:
      std::fprintf(stderr, "gorimon: %s is not a regular file, as a kept recording always is; it is left alone\n",
                   path.c_str());
      return 1;
    case Slurp::kMissing:
    case Slurp::kUnreadable:
      std::fprintf(stderr, "gorimon: cannot read %s: %s\n", path.c_str(), std::strerror(error ? error : errno));
      return 1;
  }
  // The name given now, else the one the entry was kept under.
  const std::string name = options.name.empty() ? entry.name : options.name;

  if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
    std::fprintf(stderr, "gorimon: cannot start libcurl\n");
    return 1;
  }
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) {
    std::fprintf(stderr, "gorimon: cannot start libcurl\n");
    return 1;
  }
  std::string base = options.submitUrl;
  while (!base.empty() && base.back() == '/') base.pop_back();
  // Percent-encodes the name for the query; if escaping fails, the name is sent empty.
  char* escaped = curl_easy_escape(curl.get(), name.data(), static_cast<int>(name.size()));
  const std::string url = base + "/api/games?name=" + (escaped ? escaped : "");
  curl_free(escaped);
  // The header list and the recording must outlive curl_easy_perform, since curl keeps pointers to
  // them; both live until the function returns.
  std::unique_ptr<curl_slist, ListDeleter> headers(curl_slist_append(nullptr, "Content-Type: text/plain; charset=utf-8"));
  std::string answer;
  // Filled by curl only on failure; left empty, the generic text from curl_easy_strerror is
  // printed instead.
  char reason[CURL_ERROR_SIZE] = "";
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  // Only the web's own schemes, and no redirection to anything else.
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_POST, 1L);
  curl_easy_setopt(c, CURLOPT_POSTFIELDS, recording.data());
  curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(recording.size()));
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(c, CURLOPT_USERAGENT, "gorimon/" GORIMON_VERSION);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 10L);
  curl_easy_setopt(c, CURLOPT_TIMEOUT, 60L);
  // Timeouts without signals, as curl needs in a program with other threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, Collect);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &answer);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, reason);
  const CURLcode done = curl_easy_perform(c);
  if (done != CURLE_OK) {
    std::fprintf(stderr, "gorimon: cannot send the game to %s: %s\n", options.submitUrl.c_str(),
                 reason[0] ? reason : curl_easy_strerror(done));
    return 1;
  }
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  // Both keys are read whatever the status; only a 200 or 201 that has both counts as taken.
  const std::optional<std::string> score = JsonValue(answer, "score"), rank = JsonValue(answer, "rank");
  if ((status == 200 || status == 201) && score && rank) {
    std::printf("proven: %s points, rank %s on %s\n", score->c_str(), rank->c_str(), options.submitUrl.c_str());
    // A failed flush, such as a closed pipe, turns success into status 1.
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  // Without an "error" key, the answer is taken as not coming from a board at all.
  if (const std::optional<std::string> message = JsonValue(answer, "error"))
    std::fprintf(stderr, "gorimon: %s did not take the game: %s (HTTP %ld)\n", options.submitUrl.c_str(),
                 Printable(*message).c_str(), status);
  else
    std::fprintf(stderr, "gorimon: %s gave no board's answer (HTTP %ld): is it a gorimon hall of fame server?\n",
                 options.submitUrl.c_str(), status);
  return 1;
}

}  // namespace gorimon
