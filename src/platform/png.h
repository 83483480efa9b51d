// Writes a surface as a 24-bit RGB PNG.
#pragma once

#include <optional>
#include <string>

#include "platform/surface.h"

namespace platform {

// Returns false and fills `error` when the file cannot be written. With
// `transparent`, pixels of that colour become see-through (RGBA output).
bool WritePng(const Surface& s, const std::string& path, std::string* error,
              std::optional<Colour> transparent = std::nullopt);
// Reads a PNG into a surface (tests and tools); false with `error` on failure.
bool ReadPng(const std::string& path, Surface* out, std::string* error);

}  // namespace platform
