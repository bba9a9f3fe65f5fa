/*
 * Parses the bytes of a 3DM archive without the writer's code. WalkArchive checks the start
 * section, then hands the rest to a ChunkWalker, which recurses through the chunks, checks each
 * length against its parent and each CRC, and copies the payloads of selected chunks into an
 * ArchiveWalk. DecodeMeshFaces and DecodePreview take such copied payloads apart further, and
 * PreviewBitmap::Rgb reads pixels of a decoded preview. Multi-byte values are read through memcpy
 * in host byte order, which avoids alignment requirements.
 */
#include "archive_walk.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace archive_test {

// Does no bounds check: the caller must make sure that four bytes exist at `at`.
uint32_t U32At(const std::string& bytes, uint64_t at)
{
    uint32_t value;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

uint64_t U64At(const std::string& bytes, uint64_t at)
{
    uint64_t value;
    std::memcpy(&value, bytes.data() + at, 8);
    return value;
}

namespace {

// Computes the zlib CRC-32 of bytes [from, to), continuing from crc so that several ranges chain
// into one checksum. A crc of 0 starts a new checksum.
uint32_t CrcOf(const std::string& bytes, uint64_t from, uint64_t to, uint32_t crc = 0)
{
    return uint32_t(crc32(crc, reinterpret_cast<const Bytef*>(bytes.data() + from), uInt(to - from)));
}

// Walks nested chunks recursively. m_layerTable and m_objectTable record whether the current chunk
// lies inside one of the two tables whose nested class data is collected.
class ChunkWalker {
public:
    ChunkWalker(const std::string& bytes, int valueSize, ArchiveWalk& walk)
        : m_bytes(bytes), m_valueSize(valueSize), m_walk(walk)
    {
    }

    // Reads the chunks that tile [from, to); returns false on a structural error.
    bool Walk(uint64_t from, uint64_t to, int depth, uint32_t parent)
    {
        uint64_t at = from;
        while (at < to) {
            // Each chunk starts with a 4-byte typecode and a value of m_valueSize bytes, so fewer
            // remaining bytes than that means the chunk is truncated.
            if (to - at < uint64_t(4 + m_valueSize))
                return Problem("truncated chunk header", at);
            const uint32_t code = U32At(m_bytes, at);
            const uint64_t value = m_valueSize == 8 ? U64At(m_bytes, at + 4) : U32At(m_bytes, at + 4);
            const uint64_t payload = at + 4 + m_valueSize;
            // Only chunks that sit directly in the file are listed, short ones included.
            if (depth == 0)
                m_walk.topLevel.push_back(code);
            // A typecode with the top bit set carries its value in the header, so the walk only
            // steps past the header.
            if (code & 0x80000000u) {  // short: no payload
                at = payload;
                continue;
            }
            // Comparing against to - payload, rather than adding payload + value, keeps a huge
            // value from overflowing.
            if (value > to - payload)
                return Problem("chunk longer than its parent", at);
            const uint64_t end = payload + value;
            if (!CheckChunk(code, payload, end, depth, parent))
                return false;
            at = end;
        }
        return true;
    }

private:
    static bool HoldsOnlyChunks(uint32_t code)
    {
        // Any typecode whose top nibble is 1 is treated as a table that holds only chunks.
        const bool table = (code & 0xF0000000u) == 0x10000000u;
        return table || code == 0x20008050u || code == 0x20008070u || code == 0x00027FFAu;
    }

    bool CheckChunk(uint32_t code, uint64_t payload, uint64_t end, int depth, uint32_t parent)
    {
        // Bit 0x8000 of the typecode marks a chunk whose last four bytes are a CRC. dataEnd leaves
        // those bytes out of every payload copied out.
        const bool hasCrc = (code & 0x8000u) != 0;
        if (hasCrc && end - payload < 4)
            return Problem("chunk too short for its CRC", payload);
        const uint64_t dataEnd = hasCrc ? end - 4 : end;
        if (code == 0x20008025u && parent == 0x10000014u)
            m_walk.previewPayloads.push_back(m_bytes.substr(payload, dataEnd - payload));
        if (code == 0x02008072u)
            m_walk.attributesPayloads.push_back(m_bytes.substr(payload, dataEnd - payload));
        // Class data is taken only when its parent is the 0x00027FFA chunk and an enclosing table
        // has set the matching flag, so the same typecode anywhere else is ignored.
        if (code == 0x0002FFFCu && parent == 0x00027FFAu && m_layerTable)
            m_walk.layerPayloads.push_back(m_bytes.substr(payload, dataEnd - payload));
        if (code == 0x0002FFFCu && parent == 0x00027FFAu && m_objectTable)
            m_walk.objectClassData.push_back(m_bytes.substr(payload, dataEnd - payload));
        if (HoldsOnlyChunks(code)) {
            // The flags are saved and restored around the recursion. They then describe only the
            // chunks nested inside this one, and a sibling that follows the table sees them
            // cleared again.
            const bool wasLayerTable = m_layerTable, wasObjectTable = m_objectTable;
            m_layerTable = m_layerTable || code == 0x10000011u;
            m_objectTable = m_objectTable || code == 0x10000013u;
            const bool ok = Walk(payload, dataEnd, depth + 1, code);
            m_layerTable = wasLayerTable;
            m_objectTable = wasObjectTable;
            if (!ok)
                return false;
            // All of a container's own bytes are child chunks whose CRCs have already been
            // checked, so its own CRC field must be zero.
            if (hasCrc && U32At(m_bytes, dataEnd) != 0)
                return Problem("CRC of a chunk without direct bytes is not 0", payload);
            return true;
        }
        // Otherwise the CRC covers only the payload's direct bytes, with any nested anonymous
        // chunks left out.
        if (hasCrc && DirectBytesCrc(payload, dataEnd) != U32At(m_bytes, dataEnd))
            return Problem("CRC mismatch", payload);
        return true;
    }

    // The CRC of a mixed payload skips the anonymous chunks nested in it. They are found by
    // their typecode, a length that fits and their own CRC.
    uint32_t DirectBytesCrc(uint64_t from, uint64_t to)
    {
        // crc accumulates across segments, and segment marks the start of the direct bytes not yet
        // hashed.
        uint32_t crc = 0;
        uint64_t segment = from;
        // Every byte offset is tried, since an anonymous chunk may start anywhere in a mixed
        // payload. The loop condition leaves room for a header and a CRC.
        for (uint64_t at = from; at + 4 + m_valueSize + 4 <= to;) {
            const uint64_t length = m_valueSize == 8 ? U64At(m_bytes, at + 4) : U32At(m_bytes, at + 4);
            const uint64_t payload = at + 4 + m_valueSize;
            // A candidate counts as a chunk only if its length leaves room for its own CRC, fits
            // within the range, and its CRC holds over its payload. This keeps ordinary bytes from
            // being taken for a chunk.
            if (U32At(m_bytes, at) == 0x40008000u && length >= 4 && length <= to - payload &&
                CrcOf(m_bytes, payload, payload + length - 4) == U32At(m_bytes, payload + length - 4)) {
                // Hashes the direct bytes in front of the nested chunk, then resumes after it, so
                // [from, at) and [payload + length, to) chain into one CRC.
                crc = CrcOf(m_bytes, segment, at, crc);
                at = segment = payload + length;
            } else {
                ++at;
            }
        }
        return CrcOf(m_bytes, segment, to, crc);
    }

    // Records the message with its byte offset and returns false, so that callers can return its
    // result directly.
    bool Problem(const char* what, uint64_t offset)
    {
        m_walk.problems.push_back(std::string(what) + " at offset " + std::to_string(offset));
        return false;
    }

    // The bytes and the walk are referenced, not owned, so both must outlive the walker.
    const std::string& m_bytes;
    int m_valueSize;
    ArchiveWalk& m_walk;
    bool m_layerTable = false;
    bool m_objectTable = false;
};

// Bytes of a mesh's fields before its face list: format byte, counts, packed domains, surface
// scale, float boxes of vertices, normals and texture coordinates, closed flag, mesh
// parameters and curvature statistics.
constexpr std::size_t kFaceListOffset = 1 + 4 + 4 + 8 * 8 + 2 * 8 + 6 * 4 + 6 * 4 + 4 * 4 + 4 + 1 + 4;

}  // namespace

ArchiveWalk WalkArchive(const std::string& bytes, int version)
{
    ArchiveWalk walk;
    // Archives of version 50 and later store chunk values in 8 bytes, earlier ones in 4.
    const int valueSize = version >= 50 ? 8 : 4;
    char header[48];
    // The 24-character prefix plus the version right-aligned in 8 columns make up the 32-byte
    // start section. For example, version 5 puts seven spaces before the 5.
    std::snprintf(header, sizeof header, "3D Geometry File Format %8d", version);
    if (bytes.size() < 32 || bytes.compare(0, 32, header) != 0) {
        walk.problems.push_back("no start section for version " + std::to_string(version));
        return walk;
    }
    // A structural error stops the walk here, and the walker has already recorded the problem.
    if (!ChunkWalker(bytes, valueSize, walk).Walk(32, bytes.size(), 0, 0))
        return walk;
    // The end mark is a typecode, one value and the file length: 12 bytes with 4-byte values, 20
    // bytes with 8-byte ones.
    const std::size_t endMarkSize = 4 + 2 * std::size_t(valueSize);
    bool closed = bytes.size() >= 32 + endMarkSize && !walk.topLevel.empty() && walk.topLevel.back() == 0x00007FFFu;
    if (closed) {
        const std::size_t mark = bytes.size() - endMarkSize;
        // The length follows the typecode and the first value, at offset 8 with 4-byte values and
        // 12 with 8-byte ones. For example, a 1000-byte version-50 file has its mark at 980 and
        // must hold 1000 at offset 992.
        const uint64_t length = valueSize == 8 ? U64At(bytes, mark + 12) : U32At(bytes, mark + 8);
        closed = U32At(bytes, mark) == 0x00007FFFu && length == bytes.size();
    }
    if (!closed)
        walk.problems.push_back("the end mark does not close the file with its length");
    return walk;
}

bool DecodeMeshFaces(const std::string& classData, MeshFaceList& faces)
{
    // The list is cleared first, so a false return always leaves it empty.
    faces = MeshFaceList();
    // The first byte must be one of the two accepted format bytes. The data must reach past the
    // index-width field at offset 162, which is the sum of the field sizes before the face list.
    if (classData.size() < kFaceListOffset + 4 || (classData[0] != 0x35 && classData[0] != 0x38))
        return false;
    faces.vertexCount = int(U32At(classData, 1));
    faces.faceCount = int(U32At(classData, 5));
    // The index width is stored just before the face list, so the indices begin at offset 166.
    faces.indexWidth = int(U32At(classData, kFaceListOffset));
    const int width = faces.indexWidth;
    if (faces.faceCount < 0 || (width != 1 && width != 2 && width != 4))
        return false;
    const std::size_t first = kFaceListOffset + 4;
    // Dividing the remaining bytes, rather than multiplying faceCount, avoids overflow. For
    // example, 2 faces of width 2 need 16 bytes after offset 166.
    if ((classData.size() - first) / (4 * std::size_t(width)) < std::size_t(faces.faceCount))
        return false;
    faces.indices.resize(4 * std::size_t(faces.faceCount));
    for (std::size_t i = 0; i < faces.indices.size(); ++i) {
        const std::size_t at = first + i * std::size_t(width);
        uint32_t value = 0;
        // Copying width bytes into a zeroed value widens 1- and 2-byte indices correctly on a
        // little-endian host.
        std::memcpy(&value, classData.data() + at, std::size_t(width));
        faces.indices[i] = int(value);
    }
    return true;
}

void PreviewBitmap::Rgb(int x, int y, unsigned char rgb[3]) const
{
    // Each row is padded to a multiple of four bytes: a width of 5 takes 15 bytes, padded to 16.
    const std::size_t rowBytes = (std::size_t(width) * 3 + 3) / 4 * 4;
    // Rows are stored bottom first, so a y counted from the top maps to row height - 1 - y.
    const std::size_t at = std::size_t(height - 1 - y) * rowBytes + std::size_t(x) * 3;
    // Each pixel is stored as blue, green, red, so the bytes are copied out in reverse order.
    rgb[0] = static_cast<unsigned char>(rows[at + 2]);
    rgb[1] = static_cast<unsigned char>(rows[at + 1]);
    rgb[2] = static_cast<unsigned char>(rows[at]);
}

std::string DecodePreview(const std::string& payload, int version, PreviewBitmap& bitmap)
{
    bitmap = PreviewBitmap();
    const std::size_t valueSize = version >= 50 ? 8 : 4;
    // The 40-byte information header is followed by the buffer's 4-byte size.
    if (payload.size() < 40 + 4)
        return "shorter than the bitmap header and a buffer size";
    auto i32 = [&](std::size_t at) { return int(int32_t(U32At(payload, at))); };
    // Assembles a little-endian value from two bytes and sign-extends it through int16_t.
    auto i16 = [&](std::size_t at) {
        return int(int16_t(uint16_t(uint8_t(payload[at]) | uint8_t(payload[at + 1]) << 8)));
    };
    // Each field is read at its offset in the information header; bytes 24 to 31 and 36 to 39 are
    // skipped.
    bitmap.headerSize = i32(0);
    bitmap.width = i32(4);
    bitmap.height = i32(8);
    bitmap.planes = i16(12);
    bitmap.bitsPerPixel = i16(14);
    bitmap.compression = i32(16);
    bitmap.imageSize = i32(20);
    bitmap.coloursUsed = i32(32);
    const uint32_t size = U32At(payload, 40);
    // A zero size ends decoding with a message before the CRC and method are read.
    if (size == 0)
        return "no pixel rows";
    if (payload.size() < 40 + 9)
        return "the buffer's CRC and method are missing";
    // After the size come the CRC of the uncompressed rows and a one-byte method. Method 0 stores
    // the rows as they are, and method 1 wraps a zlib stream in a nested chunk.
    const uint32_t crc = U32At(payload, 44);
    const unsigned char method = static_cast<unsigned char>(payload[48]);
    std::size_t end = 49;
    if (method == 0) {
        // Subtracting from the payload size, rather than adding 49 + size, keeps a huge size from
        // wrapping around.
        if (payload.size() - 49 < size)
            return "stored rows shorter than their size";
        bitmap.rows = payload.substr(49, size);
        end += size;
    } else if (method == 1) {
        // The nested chunk header is a typecode and a value: 8 bytes before version 50 and 12
        // bytes from version 50, which puts the stream at offset 57 or 61.
        const std::size_t header = 4 + valueSize;
        if (payload.size() < 49 + header || U32At(payload, 49) != 0x40008000u)
            return "no nested chunk after the compression method";
        const uint64_t length = valueSize == 8 ? U64At(payload, 53) : U32At(payload, 53);
        if (length < 4 || length > payload.size() - 49 - header)
            return "the nested chunk's length does not fit";
        // The nested chunk's last four bytes are the stream's CRC, so the compressed stream is
        // length - 4 bytes long.
        const std::size_t stream = 49 + header, streamSize = std::size_t(length) - 4;
        if (CrcOf(payload, stream, stream + streamSize) != U32At(payload, stream + streamSize))
            return "the nested chunk's CRC does not hold";
        // The output buffer is exactly the declared size, so a stream that inflates to fewer
        // bytes, or that needs more room, is rejected.
        std::vector<unsigned char> plain(size);
        uLongf plainSize = size;
        if (uncompress(plain.data(), &plainSize, reinterpret_cast<const Bytef*>(payload.data() + stream),
                       uLong(streamSize)) != Z_OK ||
            plainSize != size)
            return "the rows do not inflate to their size";
        bitmap.rows.assign(reinterpret_cast<const char*>(plain.data()), plain.size());
        // end now points past the whole nested chunk, its CRC included.
        end = stream + std::size_t(length);
    } else {
        return "unknown compression method " + std::to_string(method);
    }
    // The payload must be consumed exactly, so any bytes after the rows or after the nested chunk
    // are rejected.
    if (end != payload.size())
        return "bytes after the pixel rows";
    if (CrcOf(bitmap.rows, 0, bitmap.rows.size()) != crc)
        return "the rows' CRC does not hold";
    // A negative imageSize is rejected before the unsigned comparison, so it cannot wrap around to
    // a matching value.
    if (bitmap.imageSize < 0 || uint32_t(bitmap.imageSize) != size)
        return "the buffer's size is not the header's image size";
    return {};
}

}  // namespace archive_test
