/*
 * Turns an RGB picture into the header fields and the bottom-up, blue-green-red, zero-padded pixel
 * rows of a 24-bit bitmap.
 */
#include "tlmio/dib_image.h"

namespace tlmio {

int32_t DibRowBytes(int32_t width)
{
    // Rounds 3 bytes a pixel up to a multiple of 4: a width of 5 gives 15 bytes, stored as (15 +
    // 3) / 4 * 4 = 16.
    return (width * 3 + 3) / 4 * 4;
}

DibHeader DibHeaderOf(const RgbImage& image)
{
    DibHeader header;
    header.width = image.width;
    header.height = image.height;
    header.imageSize = DibRowBytes(image.width) * image.height;
    return header;
}

std::vector<uint8_t> DibPixelRows(const RgbImage& image)
{
    const std::size_t rowBytes = std::size_t(DibRowBytes(image.width));
    std::vector<uint8_t> rows(rowBytes * std::size_t(image.height), 0);
    for (int y = 0; y < image.height; ++y) {
        // Row y from the top lands at stored row height - 1 - y, and the padding bytes keep their
        // initial zero.
        uint8_t* out = rows.data() + std::size_t(image.height - 1 - y) * rowBytes;
        for (int x = 0; x < image.width; ++x, out += 3) {
            const uint8_t* rgb = image.Pixel(x, y);
            out[0] = rgb[2];
            out[1] = rgb[1];
            out[2] = rgb[0];
        }
    }
    return rows;
}

}  // namespace tlmio
