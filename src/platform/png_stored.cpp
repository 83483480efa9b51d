// PNG writing without libpng, for builds that have none (the Node replay
// host): the rows go into zlib's stored blocks, uncompressed. Bigger files,
// the same pictures.
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/png.h"

namespace platform {

namespace {

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};

// Table-driven CRC-32 with the reflected polynomial; the table is built once, on the first call,
// and the caller inverts the final value.
uint32_t Crc(const unsigned char* p, size_t n, uint32_t crc = 0xFFFFFFFFu) {
  static const auto table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  for (size_t i = 0; i < n; ++i) crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
  return crc;
}

// PNG numbers are big-endian: 0x12345678 is written 12 34 56 78.
void Put32(std::vector<unsigned char>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<unsigned char>(v >> shift));
}

void Chunk(std::vector<unsigned char>& out, const char* type, const std::vector<unsigned char>& data) {
  Put32(out, static_cast<uint32_t>(data.size()));
  size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  // The CRC covers the type and data but not the length, as PNG requires.
  Put32(out, Crc(&out[start], out.size() - start) ^ 0xFFFFFFFFu);
}

}  // namespace

bool WritePng(const Surface& s, const std::string& path, std::string* error, std::optional<Colour> transparent) {
  const size_t channels = transparent ? 4 : 3;
  const size_t stride = static_cast<size_t>(s.width()) * channels + 1;  // a filter byte (none) a row
  std::vector<unsigned char> raw;
  raw.reserve(stride * static_cast<size_t>(s.height()));
  for (int y = 0; y < s.height(); ++y) {
    raw.push_back(0);
    for (int x = 0; x < s.width(); ++x) {
      Colour c = s.pixel(x, y);
      raw.push_back(static_cast<unsigned char>(c & 0xFF));
      raw.push_back(static_cast<unsigned char>((c >> 8) & 0xFF));
      raw.push_back(static_cast<unsigned char>((c >> 16) & 0xFF));
      if (transparent) raw.push_back(c == *transparent ? 0 : 255);
    }
  }

  // A zlib header for deflate with a 32K window and no dictionary; 0x7801 is 31 x 991, as its
  // check requires.
  std::vector<unsigned char> z = {0x78, 0x01};
  size_t pos = 0;
  // A do-while, so an empty picture still gets one final, empty stored block. Each block is a
  // final flag, the length and its complement (little-endian), then up to 65535 bytes: 70000 raw
  // bytes give 65535 (flag 0), then 4465 (flag 1).
  do {
    size_t n = std::min<size_t>(65535, raw.size() - pos);
    z.push_back(pos + n == raw.size() ? 1 : 0);
    z.push_back(static_cast<unsigned char>(n & 0xFF));
    z.push_back(static_cast<unsigned char>(n >> 8));
    z.push_back(static_cast<unsigned char>(~n & 0xFF));
    z.push_back(static_cast<unsigned char>((~n >> 8) & 0xFF));
    z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(pos),
             raw.begin() + static_cast<std::ptrdiff_t>(pos + n));
    pos += n;
  } while (pos < raw.size());
  // Adler-32 of the uncompressed bytes, which zlib puts big-endian after the last block.
  uint32_t a = 1, b = 0;
  for (unsigned char c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  Put32(z, b << 16 | a);

  std::vector<unsigned char> header;
  Put32(header, static_cast<uint32_t>(s.width()));
  Put32(header, static_cast<uint32_t>(s.height()));
  // Bit depth 8, colour type 6 (RGBA) or 2 (RGB), then compression, filter and interlace method 0.
  header.insert(header.end(), {8, static_cast<unsigned char>(transparent ? 6 : 2), 0, 0, 0});
  std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Chunk(png, "IHDR", header);
  Chunk(png, "IDAT", z);
  Chunk(png, "IEND", {});

  std::unique_ptr<FILE, FileCloser> f(std::fopen(path.c_str(), "wb"));
  // errno comes from whichever step failed; the file is closed by FileCloser without checking
  // fclose.
  if (!f || std::fwrite(png.data(), 1, png.size(), f.get()) != png.size() || std::fflush(f.get()) != 0) {
    *error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

// This build cannot decode, so it always fails with a message and leaves the surface untouched.
bool ReadPng(const std::string& path, Surface*, std::string* error) {
  *error = "cannot read " + path + ": this build writes PNG files but does not read them";
  return false;
}

}  // namespace platform
