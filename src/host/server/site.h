// The page's site folder, served as a static host should: the copy
// compressed at build time (FILE.br, FILE.gz) to a browser that takes it,
// each file's type, an ETag and Last-Modified for revalidation, and nothing
// outside the folder, through a link or otherwise.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace gorimon {

struct SiteAnswer {
  int status = 404;  // 200, 304 or 404
  std::vector<std::pair<std::string, std::string>> headers;
  int fd = -1;  // 200: the open file, the caller's to close (or stream)
  uint64_t size = 0;
};

struct SiteRequest {
  std::string_view path;  // the URL's path, still escaped, no query
  std::string_view acceptEncoding;
  std::optional<std::string_view> ifNoneMatch;
  std::optional<std::string_view> ifModifiedSince;
};

class Site {
 public:
  // The folder must hold index.html; nullptr with the reason otherwise.
  static std::unique_ptr<Site> Open(const std::string& folder, std::string* error);
  ~Site();
  Site(const Site&) = delete;
  Site& operator=(const Site&) = delete;

  SiteAnswer answer(const SiteRequest& request) const;

 private:
  explicit Site(int dir) : dir_(dir) {}
  // A regular file below the folder, never through a link that leaves it.
  // `opened`: the name it was found under (a folder's index.html).
  int openBeneath(const std::string& relative, std::string* opened) const;
  int dir_;
};

// The codings an Accept-Encoding header allows (q above 0).
std::vector<std::string> AcceptedCodings(std::string_view header);

}  // namespace gorimon
