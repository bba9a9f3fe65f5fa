// A picture as a PNG file: 8-bit RGB, not interlaced, one zlib stream.
#pragma once

#include <cstdint>
#include <vector>

#include "afx/CString.h"
#include "tlmio/rgb_image.h"

namespace tlmio {

std::vector<uint8_t> EncodePng(const RgbImage& image);

// Writes the PNG file through a temporary file renamed into place; on failure sets `error`
// (naming the path) and leaves what was at `path` as it was.
bool WritePngFile(const RgbImage& image, const char* path, CString& error);

}  // namespace tlmio
