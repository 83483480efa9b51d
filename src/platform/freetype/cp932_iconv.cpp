// Code page 932 through glibc iconv. "CP932", never "SHIFT_JIS": the two
// differ on eight code points.
#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "platform/freetype/freetype_face.h"

namespace platform {

namespace {

// Runs `in` through iconv from `from` to `to` and appends each pass's output to `out`. In strict
// mode it throws on the first input it cannot convert. In lenient mode it writes one '?' of `unit`
// bytes and steps over a single input byte, so a lead byte cut short at the end costs one '?'.
std::string convert(const char* to, const char* from, const std::string& in, bool lenient, size_t unit) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error(std::string("iconv cannot convert ") + from);
  std::string out;
  std::vector<char> buf(in.size() * 4 + 16);
  char* src = const_cast<char*>(in.data());
  size_t left = in.size();
  while (left > 0) {
    char* dst = buf.data();
    size_t room = buf.size();
    size_t r = iconv(cd, &src, &left, &dst, &room);
    out.append(buf.data(), static_cast<size_t>(dst - buf.data()));
    if (r != static_cast<size_t>(-1)) continue;
    // E2BIG only means the buffer filled up; its contents are already in `out`, so the loop runs
    // again with the whole buffer free.
    if (errno == E2BIG) continue;
    if (!lenient) {
      iconv_close(cd);
      throw std::runtime_error("text cannot be converted to code page 932: " + in);
    }
    // An undecodable byte (or a lead byte cut short) shows as '?'.
    char32_t q = U'?';
    out.append(reinterpret_cast<const char*>(&q), unit);
    ++src;
    --left;
  }
  iconv_close(cd);
  return out;
}

}  // namespace

std::u32string decodeCp932(const std::string& sjis) {
  std::string raw = convert("UTF-32LE", "CP932", sjis, true, 4);
  // Each UTF-32 unit is four bytes, so 12 raw bytes give three characters.
  std::u32string out(raw.size() / 4, U'\0');
  std::memcpy(out.data(), raw.data(), out.size() * 4);
  return out;
}

std::string toCp932(const std::string& utf8) { return convert("CP932", "UTF-8", utf8, false, 1); }

}  // namespace platform
