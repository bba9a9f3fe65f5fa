#include "tlmio/3dm_preview_image.h"

#include <vector>

#include "tlmio/3dm_archive_format.h"
#include "tlmio/3dm_compressed_array.h"
#include "tlmio/dib_image.h"

namespace tlmio {

namespace {

// Flat shades and a plain background pack well at once; the picture is about 90 kB unpacked.
constexpr int kPreviewZlibLevel = 6;

}  // namespace

void AppendPreviewImage(ChunkBuffer& out, const RgbImage& image)
{
    const DibHeader header = DibHeaderOf(image);
    const std::vector<uint8_t> rows = DibPixelRows(image);
    out.BeginChunk(typecode::kCompressedPreviewImage);
    out.I32(header.headerSize);
    out.I32(header.width);
    out.I32(header.height);
    out.I16(header.planes);
    out.I16(header.bitsPerPixel);
    out.I32(header.compression);
    out.I32(header.imageSize);
    out.I32(header.xPixelsPerMetre);
    out.I32(header.yPixelsPerMetre);
    out.I32(header.coloursUsed);
    out.I32(header.coloursImportant);
    AppendPackedArray(out, PackArray(rows.data(), rows.size(), kPreviewZlibLevel));
    out.EndChunk();
}

}  // namespace tlmio
