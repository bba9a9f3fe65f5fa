/*
 * Writes byte arrays in the archive's compressed-buffer form: a 32-bit size, a CRC-32 of the plain
 * bytes, a flag byte, then the bytes, either as they are or as a zlib stream wrapped in an
 * anonymous chunk. PackArray does the costly work into an owned result, and AppendPackedArray
 * frames that result later. AppendArrayPacking does both at once and streams deflate output
 * straight into the buffer. Deflate drives zlib through a caller's sink, and Deflater ends the
 * stream on every exit, exceptions included.
 */
#include "tlmio/3dm_compressed_array.h"

#define ZLIB_CONST
#include <zlib.h>

#include <cassert>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "tlmio/3dm_archive_format.h"

namespace tlmio {

namespace {

// Readers store arrays up to this size without compression, so the writer does the same.
constexpr std::size_t kLargestStoredArray = 128;
// Input goes to zlib at most 1 GiB at a time, so a 3 GiB array takes three refills.
constexpr std::size_t kZlibPiece = std::size_t(1) << 30;  // zlib counts in 32-bit uInt

class Deflater {
public:
    explicit Deflater(int level)
    {
        const int result = deflateInit(&m_stream, level);
        if (result == Z_MEM_ERROR)
            throw std::bad_alloc();
        if (result != Z_OK)
            throw std::runtime_error("zlib cannot compress at level " + std::to_string(level));
    }
    ~Deflater() { deflateEnd(&m_stream); }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;
    z_stream& Stream() { return m_stream; }

private:
    z_stream m_stream{};
};

// Deflates `data` into a zlib stream (header and Adler-32 included, as readers require),
// handing each piece of output to `sink(bytes, count)`.
template <class Sink>
void Deflate(const uint8_t* data, std::size_t size, int level, Sink&& sink)
{
    constexpr std::size_t kOutPiece = std::size_t(1) << 18;
    Deflater deflater(level);
    z_stream& stream = deflater.Stream();
    std::vector<uint8_t> piece(kOutPiece);
    std::size_t unread = size;
    for (;;) {
        // Input is refilled only once zlib has consumed everything handed to it, so no bytes are
        // skipped.
        if (stream.avail_in == 0 && unread > 0) {
            const std::size_t part = unread < kZlibPiece ? unread : kZlibPiece;
            stream.next_in = data + (size - unread);
            stream.avail_in = static_cast<uInt>(part);
            unread -= part;
        }
        // Z_FINISH is asked for only after the last piece is handed in; earlier rounds must not
        // end the stream.
        const int flush = unread == 0 ? Z_FINISH : Z_NO_FLUSH;
        stream.next_out = piece.data();
        stream.avail_out = static_cast<uInt>(kOutPiece);
        const int result = deflate(&stream, flush);
        // The count may be zero when a round produced no output.
        sink(piece.data(), kOutPiece - stream.avail_out);
        if (result == Z_STREAM_END)
            return;
        // Z_BUF_ERROR only means no progress was possible this round; the next round retries with
        // a fresh output piece.
        if (result != Z_OK && result != Z_BUF_ERROR)
            throw std::runtime_error("zlib failed to compress a mesh array");
    }
}

std::vector<uint8_t> ZlibStream(const uint8_t* data, std::size_t size, int level)
{
    std::vector<uint8_t> out;
    out.reserve(CompressedArrayBound(size));
    Deflate(data, size, level,
            [&out](const uint8_t* bytes, std::size_t count) { out.insert(out.end(), bytes, bytes + count); });
    return out;
}

}  // namespace

std::size_t CompressedArrayBound(std::size_t size)
{
    // Stored deflate blocks add 5 bytes per 16 KiB; the rest covers headers and chunk framing.
    return size + size / 2048 + 64;
}

PackedArray PackArray(const void* data, std::size_t size, int zlibLevel)
{
    assert(uint64_t(size) <= kMaxCompressedArrayBytes);
    PackedArray packed;
    packed.plain = static_cast<const uint8_t*>(data);
    packed.size = size;
    // An empty array gets no CRC or stream; AppendPackedArray then writes only the zero size.
    if (size == 0)
        return packed;
    packed.crc = Crc32(data, size);
    // For example, 128 bytes are stored and 129 bytes are deflated.
    if (size > kLargestStoredArray) {
        packed.deflated = true;
        packed.zlibStream = ZlibStream(packed.plain, size, zlibLevel);
    }
    return packed;
}

void AppendPackedArray(ChunkBuffer& out, const PackedArray& packed)
{
    out.U32(static_cast<uint32_t>(packed.size));
    if (packed.size == 0)
        return;
    out.U32(packed.crc);
    if (!packed.deflated) {
        out.U8(0);
        out.Bytes(packed.plain, packed.size);
        return;
    }
    out.U8(1);
    // The chunk's length tells readers the compressed size.
    out.BeginChunk(typecode::kAnonymousChunk);
    out.Bytes(packed.zlibStream.data(), packed.zlibStream.size());
    out.EndChunk();
}

void AppendArrayPacking(ChunkBuffer& out, const void* data, std::size_t size, int zlibLevel)
{
    if (size <= kLargestStoredArray) {
        AppendPackedArray(out, PackArray(data, size, zlibLevel));
        return;
    }
    assert(uint64_t(size) <= kMaxCompressedArrayBytes);
    out.U32(static_cast<uint32_t>(size));
    out.U32(Crc32(data, size));
    // This is the same framing as the deflated branch of AppendPackedArray, with the CRC taken
    // first and the stream appended piece by piece.
    out.U8(1);
    out.BeginChunk(typecode::kAnonymousChunk);
    Deflate(static_cast<const uint8_t*>(data), size, zlibLevel,
            [&out](const uint8_t* bytes, std::size_t count) { out.Bytes(bytes, count); });
    out.EndChunk();
}

}  // namespace tlmio
