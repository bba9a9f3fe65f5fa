// A small picture in memory: rows from the top, three bytes (red, green, blue) a pixel.
#pragma once

#include <cstdint>
#include <vector>

namespace tlmio {

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  // width x height x 3 bytes

    bool IsEmpty() const { return width <= 0 || height <= 0; }
    const uint8_t* Pixel(int x, int y) const { return pixels.data() + (std::size_t(y) * width + x) * 3; }
};

}  // namespace tlmio
