/*
 * Encodes an RgbImage as PNG bytes in memory, then writes them with an AtomicFile. EncodePng puts
 * the signature before three chunks (header, compressed rows and an empty end), and AppendChunk
 * frames each one. WritePngFile turns encoding exceptions into an error text before any file is
 * opened.
 */
#include "tlmio/png_file.h"

#include <zlib.h>

#include <new>
#include <stdexcept>
#include <string>

#include "tlmio/atomic_file.h"

namespace tlmio {

namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr uint8_t kNoFilter = 0;

void AppendBigEndian(std::vector<uint8_t>& out, uint32_t value)
{
    // Most significant byte first, so 0x0102 becomes 00 00 01 02.
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(value >> shift));
}

// Length, type, data and the CRC-32 of type and data.
void AppendChunk(std::vector<uint8_t>& out, const char type[4], const std::vector<uint8_t>& data)
{
    AppendBigEndian(out, uint32_t(data.size()));
    const std::size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    // The CRC covers the type and the data but not the length, so it starts at typeAt.
    const uLong crc = crc32(0, out.data() + typeAt, uInt(out.size() - typeAt));
    AppendBigEndian(out, uint32_t(crc));
}

std::vector<uint8_t> Header(const RgbImage& image)
{
    std::vector<uint8_t> data;
    AppendBigEndian(data, uint32_t(image.width));
    AppendBigEndian(data, uint32_t(image.height));
    data.push_back(8);  // bits a channel
    data.push_back(2);  // colour type: RGB
    data.push_back(0);  // deflate
    data.push_back(0);  // adaptive filtering, one filter byte a row
    data.push_back(0);  // not interlaced
    return data;
}

// The rows, each led by its filter byte, as one zlib stream.
std::vector<uint8_t> ImageData(const RgbImage& image)
{
    // A 100-pixel row is 300 bytes, so with its filter byte each row takes 301 bytes in the raw
    // stream.
    const std::size_t rowBytes = std::size_t(image.width) * 3;
    std::vector<uint8_t> raw;
    raw.reserve((rowBytes + 1) * std::size_t(image.height));
    for (int y = 0; y < image.height; ++y) {
        raw.push_back(kNoFilter);
        const uint8_t* row = image.Pixel(0, y);
        raw.insert(raw.end(), row, row + rowBytes);
    }
    // compressBound gives room for the worst case, so compress2 cannot run out of buffer;
    // afterwards size holds the packed length that the resize uses.
    uLongf size = compressBound(uLong(raw.size()));
    std::vector<uint8_t> packed(size);
    const int result = compress2(packed.data(), &size, raw.data(), uLong(raw.size()), Z_BEST_COMPRESSION);
    // When zlib runs out of memory, it is rethrown as bad_alloc so that WritePngFile reports it as
    // a memory failure, apart from other zlib failures.
    if (result == Z_MEM_ERROR)
        throw std::bad_alloc();
    if (result != Z_OK)
        throw std::runtime_error("zlib failed to compress the picture");
    packed.resize(size);
    return packed;
}

}  // namespace

std::vector<uint8_t> EncodePng(const RgbImage& image)
{
    std::vector<uint8_t> png(kSignature, kSignature + sizeof kSignature);
    AppendChunk(png, "IHDR", Header(image));
    AppendChunk(png, "IDAT", ImageData(image));
    AppendChunk(png, "IEND", {});
    return png;
}

bool WritePngFile(const RgbImage& image, const char* path, CString& error)
{
    std::vector<uint8_t> png;
    try {
        png = EncodePng(image);
    } catch (const std::bad_alloc&) {
        error.Format("Unable to write \"%s\": not enough memory", path);
        return false;
    } catch (const std::exception& e) {
        error.Format("Unable to write \"%s\": %s", path, e.what());
        return false;
    }
    AtomicFile file;
    // The && chain stops at the first step that fails, so `error` holds that step's text.
    return file.Open(path, error) && file.Write(png.data(), png.size(), error) && file.Commit(error);
}

}  // namespace tlmio
