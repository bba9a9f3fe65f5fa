// A picture as a Windows device-independent bitmap of 24 bits a pixel: the fields of its
// 40-byte information header and its pixel rows (the bottom row first, blue-green-red, each row
// padded to a multiple of 4 bytes).
#pragma once

#include <cstdint>
#include <vector>

#include "tlmio/rgb_image.h"

namespace tlmio {

struct DibHeader {
    int32_t headerSize = 40;
    int32_t width = 0;
    int32_t height = 0;  // positive: rows stored from the bottom up
    int16_t planes = 1;
    int16_t bitsPerPixel = 24;
    int32_t compression = 0;  // none: plain pixel rows
    int32_t imageSize = 0;    // bytes of the pixel rows
    int32_t xPixelsPerMetre = 0;
    int32_t yPixelsPerMetre = 0;
    int32_t coloursUsed = 0;  // no palette
    int32_t coloursImportant = 0;
};

// Bytes of one stored row of `width` pixels.
int32_t DibRowBytes(int32_t width);

DibHeader DibHeaderOf(const RgbImage& image);
std::vector<uint8_t> DibPixelRows(const RgbImage& image);

}  // namespace tlmio
