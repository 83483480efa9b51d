/*
 * Writes a Surface to a PNG file with libpng's row-by-row writer and reads a PNG back with
 * libpng's simplified image API. WritePng hands libpng a PngOutput through which its failures and
 * writes pass. PngFailed stores the message there and long-jumps back to WritePng's setjmp, and
 * PngWrite stores errno before raising a libpng error. Pixels go from 0x00BBGGRR into RGB or RGBA
 * bytes, one reused row buffer at a time. Warnings are dropped.
 */
#include "platform/png.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace platform {

namespace {

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};

// Where libpng's failures go instead of its own line on standard error: the
// caller reports them once, with the reason.
struct PngOutput {
  FILE* file;
  int writeErrno = 0;
  std::string message;
};

// libpng's error handler must not return; the message is kept where WritePng's setjmp branch reads
// it.
[[noreturn]] void PngFailed(png_structp png, png_const_charp message) {
  static_cast<PngOutput*>(png_get_error_ptr(png))->message = message;
  png_longjmp(png, 1);
}

void PngWarned(png_structp, png_const_charp) {}

void PngWrite(png_structp png, png_bytep data, size_t length) {
  auto* out = static_cast<PngOutput*>(png_get_io_ptr(png));
  // errno is kept before png_error, whose handler overwrites message with "write failed", so the
  // system's reason is reported instead.
  if (std::fwrite(data, 1, length, out->file) != length) {
    out->writeErrno = errno;
    png_error(png, "write failed");
  }
}

void PngFlush(png_structp png) { std::fflush(static_cast<PngOutput*>(png_get_io_ptr(png))->file); }

}  // namespace

bool WritePng(const Surface& s, const std::string& path, std::string* error, std::optional<Colour> transparent) {
  std::unique_ptr<FILE, FileCloser> f(std::fopen(path.c_str(), "wb"));
  if (!f) {
    *error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  // Both the error pointer and the I/O pointer refer to `out`, so it must outlive every libpng
  // call below.
  PngOutput out{f.get(), 0, {}};
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &out, PngFailed, PngWarned);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    *error = "out of memory writing " + path;
    return false;
  }
  const size_t channels = transparent ? 4 : 3;
  std::vector<unsigned char> row(static_cast<size_t>(s.width()) * channels);
  // Reached again, with a nonzero result, whenever PngFailed jumps back; a recorded errno is
  // reported in preference to libpng's text.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    *error = "cannot write " + path + ": " + (out.writeErrno ? std::strerror(out.writeErrno) : out.message.c_str());
    return false;
  }
  png_set_write_fn(png, &out, PngWrite, PngFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(s.width()), static_cast<png_uint_32>(s.height()), 8,
               transparent ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < s.height(); ++y) {
    for (int x = 0; x < s.width(); ++x) {
      Colour c = s.pixel(x, y);
      unsigned char* p = &row[static_cast<size_t>(x) * channels];
      // Red is the low byte: 0x00336699 gives R 0x99, G 0x66, B 0x33.
      p[0] = static_cast<unsigned char>(c & 0xFF);
      p[1] = static_cast<unsigned char>((c >> 8) & 0xFF);
      p[2] = static_cast<unsigned char>((c >> 16) & 0xFF);
      // Only an exact match becomes fully transparent; every other pixel is opaque.
      if (transparent) p[3] = c == *transparent ? 0 : 255;
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // FileCloser ignores fclose's result, so buffered data that fails to reach the file is caught
  // here instead.
  if (std::fflush(f.get()) != 0 || std::ferror(f.get())) {
    *error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

bool ReadPng(const std::string& path, Surface* out, std::string* error) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    *error = "cannot read " + path + ": " + image.message;
    return false;
  }
  // libpng converts any stored colour type to four bytes a pixel, so the loop below needs no other
  // case.
  image.format = PNG_FORMAT_RGBA;
  std::vector<unsigned char> buf(PNG_IMAGE_SIZE(image));
  // A row stride of 0 asks for tightly packed rows, matching PNG_IMAGE_SIZE and the indexing
  // below.
  if (!png_image_finish_read(&image, nullptr, buf.data(), 0, nullptr)) {
    *error = "cannot read " + path + ": " + image.message;
    return false;
  }
  Surface s(static_cast<int>(image.width), static_cast<int>(image.height));
  for (int y = 0; y < s.height(); ++y)
    for (int x = 0; x < s.width(); ++x) {
      const unsigned char* p = &buf[(static_cast<size_t>(y) * image.width + static_cast<size_t>(x)) * 4];
      // Alpha is dropped; the bytes are packed back into 0x00BBGGRR.
      s.setPixel(x, y, Colour(p[0]) | Colour(p[1]) << 8 | Colour(p[2]) << 16);
    }
  *out = std::move(s);
  return true;
}

}  // namespace platform
