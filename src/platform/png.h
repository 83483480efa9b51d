// Writes a surface as a 24-bit RGB PNG.
#pragma once

#include <string>

#include "platform/surface.h"

namespace platform {

// Returns false and fills `error` when the file cannot be written.
bool WritePng(const Surface& s, const std::string& path, std::string* error);
// Reads a PNG into a surface (tests and tools); false with `error` on failure.
bool ReadPng(const std::string& path, Surface* out, std::string* error);

}  // namespace platform
