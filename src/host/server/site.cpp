/*
 * Serves static files from one folder, opened once as a directory descriptor. answer
 * percent-decodes the request path and rebuilds it from its parts, refusing "..", NUL bytes and
 * escaped slashes. openBeneath then opens the result relative to that descriptor, and a folder
 * resolves to its index.html. Next to the plain file it looks for .br and .gz copies and sends the
 * first one the Accept-Encoding list allows. ETag and Last-Modified come from the stat of the file
 * actually sent, which lets a conditional request get 304, and on 200 the open descriptor passes
 * to the caller.
 */
#include "host/server/site.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/server/text_util.h"

namespace gorimon {

namespace {

struct Type {
  const char* suffix;
  const char* type;
};
// Matched against the lowercased suffix TypeOf extracts; a suffix not listed here falls back to
// application/octet-stream.
constexpr Type kTypes[] = {
    {".html", "text/html; charset=utf-8"},
    {".js", "text/javascript; charset=utf-8"},
    {".mjs", "text/javascript; charset=utf-8"},
    {".css", "text/css; charset=utf-8"},
    {".json", "application/json"},
    {".webmanifest", "application/manifest+json"},
    {".txt", "text/plain; charset=utf-8"},
    {".wasm", "application/wasm"},
    {".glyphs", "application/octet-stream"},
    {".mp3", "audio/mpeg"},
    {".wav", "audio/wav"},
    {".png", "image/png"},
    {".svg", "image/svg+xml"},
    {".ico", "image/x-icon"},
};
// The browser's choice among these, best first.
constexpr std::pair<const char*, const char*> kCodings[] = {{"br", ".br"}, {"gzip", ".gz"}};

// The suffix runs from the last dot, but only when that dot comes after the last slash, so "a.b/c"
// has none; case is folded first, so "INDEX.HTML" gets text/html.
const char* TypeOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "application/octet-stream";
  std::string suffix = path.substr(dot);
  std::transform(suffix.begin(), suffix.end(), suffix.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const Type& t : kTypes)
    if (suffix == t.suffix) return t.type;
  return "application/octet-stream";
}

std::string Trim(std::string_view s) {
  const size_t a = s.find_first_not_of(" \t");
  if (a == std::string_view::npos) return {};
  const size_t b = s.find_last_not_of(" \t");
  return std::string(s.substr(a, b - a + 1));
}

// If-None-Match compares weakly: W/"x" matches "x".
bool TagListed(std::string_view list, const std::string& tag) {
  // A bare "*" matches any tag; otherwise each comma-separated entry is trimmed and only the entry
  // loses a leading "W/", since the tag built in answer never carries one.
  if (Trim(list) == "*") return true;
  while (!list.empty()) {
    const size_t comma = list.find(',');
    std::string t = Trim(list.substr(0, comma));
    if (t.rfind("W/", 0) == 0) t = t.substr(2);
    if (t == tag) return true;
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return false;
}

}  // namespace

// Names are lowercased and kept in header order, not sorted by weight; a q that does not parse as
// a whole number becomes 0 and drops the name, so "br, gzip;q=0.5, deflate;q=0, x;q=abc" yields
// {"br", "gzip"}.
std::vector<std::string> AcceptedCodings(std::string_view header) {
  std::vector<std::string> out;
  while (!header.empty()) {
    const size_t comma = header.find(',');
    std::string_view part = header.substr(0, comma);
    header = comma == std::string_view::npos ? std::string_view() : header.substr(comma + 1);
    const size_t semi = part.find(';');
    std::string name = Trim(part.substr(0, semi));
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    double q = 1.0;
    for (std::string_view params = semi == std::string_view::npos ? std::string_view() : part.substr(semi + 1);
         !params.empty();) {
      const size_t next = params.find(';');
      std::string p = Trim(params.substr(0, next));
      params = next == std::string_view::npos ? std::string_view() : params.substr(next + 1);
      if (p.rfind("q=", 0) == 0) {
        char* end = nullptr;
        q = std::strtod(p.c_str() + 2, &end);
        // Trailing text after the number, as in "q=0.5x", also counts as weight 0.
        if (end == p.c_str() + 2 || *end) q = 0;
      }
    }
    if (!name.empty() && q > 0) out.push_back(name);
  }
  return out;
}

std::unique_ptr<Site> Site::Open(const std::string& folder, std::string* error) {
  // The descriptor stays open for the Site's whole life, and every later open resolves relative to
  // it rather than to the folder's path.
  const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) {
    *error = "cannot open the site folder " + folder + ": " + std::strerror(errno);
    return nullptr;
  }
  struct stat st;
  // Flags 0 makes fstatat follow a link here, so index.html may be a link as long as its target is
  // a regular file.
  if (fstatat(dir, "index.html", &st, 0) != 0 || !S_ISREG(st.st_mode)) {
    close(dir);
    *error = folder + " holds no index.html (make web builds the site)";
    return nullptr;
  }
  return std::unique_ptr<Site>(new Site(dir));
}

Site::~Site() { close(dir_); }

// RESOLVE_BENEATH makes the kernel fail any lookup that would leave dir_, and
// RESOLVE_NO_MAGICLINKS stops /proc-style links. O_NONBLOCK keeps the open of a FIFO from waiting
// for a writer before fstat below rejects it.
int Site::openBeneath(const std::string& relative, std::string* opened) const {
  *opened = relative;
  open_how how{};
  how.flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  int fd = static_cast<int>(syscall(SYS_openat2, dir_, relative.c_str(), &how, sizeof how));
  if (fd < 0 && (errno == ENOSYS || errno == EPERM)) {
    // A kernel (or a sandbox) without openat2: then no link is followed at
    // all, so none can lead out.
    fd = dir_;
    // Walks the path one part at a time. O_NOFOLLOW on every part rejects a link anywhere along
    // it, and each intermediate descriptor is closed, but never dir_.
    size_t from = 0;
    for (;;) {
      const size_t slash = relative.find('/', from);
      const std::string part = relative.substr(from, slash == std::string::npos ? std::string::npos : slash - from);
      const int next = openat(fd, part.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK);
      if (fd != dir_) close(fd);
      fd = next;
      if (fd < 0 || slash == std::string::npos) break;
      from = slash + 1;
    }
  }
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    if (S_ISDIR(st.st_mode)) {
      close(fd);
      // A folder is retried as its index.html, and `opened` then names that file, so its type
      // comes from ".html"; the root "." becomes plain "index.html".
      return openBeneath(relative == "." ? "index.html" : relative + "/index.html", opened);
    }
    close(fd);
    return -1;
  }
  // Clearing the status flags drops O_NONBLOCK now that the target is known to be a regular file.
  fcntl(fd, F_SETFL, 0);  // the file is regular: reads may block as they like
  return fd;
}

// Every refusal or miss returns the default answer: status 404, no headers and no descriptor.
SiteAnswer Site::answer(const SiteRequest& request) const {
  SiteAnswer out;
  // false: '+' stays a literal plus in a path.
  auto decoded = PercentDecode(request.path, false);
  if (!decoded) return out;
  // The path's parts: none may climb, hide a NUL, or smuggle a slash.
  std::string relative;
  // The loop runs while from is at most the size, so the part after the last slash is read too.
  // Empty parts and "." are skipped, so "/a//./b/" becomes "a/b".
  for (size_t from = 0; from <= decoded->size();) {
    size_t slash = decoded->find('/', from);
    if (slash == std::string::npos) slash = decoded->size();
    const std::string part = decoded->substr(from, slash - from);
    from = slash + 1;
    if (part.empty() || part == ".") continue;
    if (part == ".." || part.find('\0') != std::string::npos) return out;
    if (!relative.empty()) relative += '/';
    relative += part;
  }
  // Escaped slashes were decoded into the path: refuse them, as the raw
  // path must split into the same parts.
  if (request.path.find("%2f") != std::string_view::npos || request.path.find("%2F") != std::string_view::npos)
    return out;
  std::string name;
  // An empty path names the folder itself, which openBeneath turns into index.html.
  const int plain = openBeneath(relative.empty() ? std::string(1, '.') : relative, &name);
  if (plain < 0) return out;
  struct stat st;
  out.headers.emplace_back("Content-Type", TypeOf(name));
  out.headers.emplace_back("Cache-Control", "no-cache");  // kept, and checked for changes before use

  // sent starts as the plain file. It switches to the first compressed copy that exists and is
  // accepted, and kCodings order means br wins when both br and gzip are taken.
  int sent = plain;
  std::string coding;
  bool offered = false;
  const std::vector<std::string> takes = AcceptedCodings(request.acceptEncoding);
  for (const auto& [codingName, suffix] : kCodings) {
    std::string ignored;
    // Copies are looked up beside the resolved name, so a folder request checks index.html.br;
    // Content-Type was already taken from the plain name.
    const int fd = openBeneath(name + suffix, &ignored);
    if (fd < 0) continue;
    // Vary is added whenever a compressed copy exists, even when the plain file is sent, because a
    // different Accept-Encoding would change the answer.
    offered = true;
    if (coding.empty() && std::find(takes.begin(), takes.end(), codingName) != takes.end()) {
      coding = codingName;
      sent = fd;
    } else {
      close(fd);
    }
  }
  if (offered) out.headers.emplace_back("Vary", "Accept-Encoding");
  if (sent != plain) close(plain);
  if (!coding.empty()) out.headers.emplace_back("Content-Encoding", coding);

  // The stat is of the file actually sent, so size, tag and date describe the encoded bytes.
  fstat(sent, &st);
  char tag[96];
  // Nanosecond mtime and size in hex plus the coding, so a 1234-byte gzip copy ends in "-4d2-gzip"
  // and a plain file and its copies never share a tag.
  std::snprintf(tag, sizeof tag, "\"%llx-%llx-%s\"",
                static_cast<unsigned long long>(st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec),
                static_cast<unsigned long long>(st.st_size), coding.empty() ? "identity" : coding.c_str());
  out.headers.emplace_back("ETag", tag);
  out.headers.emplace_back("Last-Modified", HttpDate(st.st_mtim.tv_sec));
  bool notModified = false;
  // If-Modified-Since is read only when If-None-Match is absent. The comparison is in whole
  // seconds because an HTTP date has no fraction.
  if (request.ifNoneMatch) {
    notModified = TagListed(*request.ifNoneMatch, tag);
  } else if (request.ifModifiedSince) {
    const auto since = ParseHttpDate(std::string(*request.ifModifiedSince));
    notModified = since && st.st_mtim.tv_sec <= *since;
  }
  if (notModified) {
    close(sent);
    out.status = 304;
    // The 304 keeps ETag, Last-Modified, Cache-Control and Vary, and fd stays -1 because the file
    // was closed above.
    std::erase_if(out.headers, [](const auto& h) { return h.first == "Content-Type" || h.first == "Content-Encoding"; });
    return out;
  }
  out.status = 200;
  // From here the caller owns sent and must close it.
  out.fd = sent;
  out.size = static_cast<uint64_t>(st.st_size);
  return out;
}

}  // namespace gorimon
