// The preview picture in an archive's properties table, as file browsers and open dialogs show
// it: a device-independent bitmap in the compressed form, which readers take in every archive
// version from 2 on (the uncompressed form belongs to version 1 files).
#pragma once

#include "tlmio/3dm_chunk_buffer.h"
#include "tlmio/rgb_image.h"

namespace tlmio {

// The chunk: the bitmap's information header field by field, then its pixel rows as one
// compressed buffer (no palette at 24 bits a pixel).
void AppendPreviewImage(ChunkBuffer& out, const RgbImage& image);

}  // namespace tlmio
