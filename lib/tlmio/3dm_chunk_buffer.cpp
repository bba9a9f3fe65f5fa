/*
 * Builds 3DM chunks in a byte buffer that grows, or that passes its bytes on to a sink once they
 * reach a held size. Open chunks nest on a stack. EndChunk writes each chunk's length back,
 * through the sink's Patch once those bytes have left. A chunk's CRC is summed lazily by
 * FoldPendingCrc, while m_framing keeps headers and CRCs out of the parent's sum.
 */
#include "tlmio/3dm_chunk_buffer.h"

#include <zlib.h>

#include <algorithm>
#include <cassert>
#include <cstring>
#include <limits>
#include <new>

#include "tlmio/3dm_archive_format.h"
#include "tlmio/path_text.h"

namespace tlmio {

// Chains onto `crc`: Crc32(B, Crc32(A, 0)) is the CRC of A followed by B. Pieces of at most 1 GiB
// keep each length within uInt.
uint32_t Crc32(const void* data, std::size_t size, uint32_t crc)
{
    // zlib counts in uInt, which is 32 bits everywhere.
    const Bytef* bytes = static_cast<const Bytef*>(data);
    uLong value = crc;
    while (size > 0) {
        const uInt piece = size > (1u << 30) ? (1u << 30) : static_cast<uInt>(size);
        value = crc32(value, bytes, piece);
        bytes += piece;
        size -= piece;
    }
    return static_cast<uint32_t>(value);
}

// Keeps the storage, the sink and the held size.
void ChunkBuffer::Clear()
{
    m_size = 0;
    m_sent = 0;
    m_open.clear();
}

void ChunkBuffer::Reserve(std::size_t bytes)
{
    // With a sink, the buffer is emptied to it once writes pass the held size, so a larger
    // reservation is cut down to that size.
    if (m_sink && bytes > m_heldBytes)
        bytes = m_heldBytes;
    if (bytes > m_capacity)
        Reallocate(bytes);
}

void ChunkBuffer::SendTo(ChunkSink* sink, std::size_t heldBytes)
{
    m_sink = sink;
    m_heldBytes = heldBytes;
}

void ChunkBuffer::Send()
{
    // Outside framing, the bytes about to leave are first summed into the open chunk's CRC. Inside
    // framing, crcFrom jumps past them so that a partial header stays out of the sum.
    if (!m_framing)
        FoldPendingCrc();
    else if (!m_open.empty())
        m_open.back().crcFrom = End();
    m_sink->Append(m_data.get(), m_size);
    m_sent += m_size;
    m_size = 0;
}

void ChunkBuffer::Reallocate(std::size_t capacity)
{
    // Not zero-filled: every byte handed out is written before it is read.
    std::unique_ptr<uint8_t[]> block(new uint8_t[capacity]);
    if (m_size)
        std::memcpy(block.get(), m_data.get(), m_size);
    m_data = std::move(block);
    m_capacity = capacity;
}

uint8_t* ChunkBuffer::Extend(std::size_t count)
{
    // Sends first when the new bytes would not fit in the held room. min keeps the subtraction
    // from wrapping when m_size already exceeds m_heldBytes.
    if (m_sink && m_size > 0 && count > m_heldBytes - std::min(m_size, m_heldBytes))
        Send();
    if (count > m_capacity - m_size) {
        const std::size_t kMax = std::numeric_limits<std::size_t>::max();
        if (count > kMax - m_size)
            throw std::bad_alloc();
        const std::size_t needed = m_size + count;
        std::size_t grown = m_capacity > kMax / 2 ? kMax : m_capacity * 2;
        // Doubles the capacity, or takes the exact need, with 4096 bytes as the least. For
        // example, capacity 0 and 10 needed gives 4096, and capacity 4096 and 5000 needed gives
        // 8192.
        Reallocate(grown > needed ? grown : (needed < 4096 ? 4096 : needed));
    }
    uint8_t* room = m_data.get() + m_size;
    m_size += count;
    return room;
}

void ChunkBuffer::Bytes(const void* data, std::size_t count)
{
    // A write of at least the held size bypasses the buffer. Its CRC is summed straight from
    // `data`, and crcFrom moves past it because those bytes are already counted.
    if (m_sink && count >= m_heldBytes && count > 0) {
        Send();
        if (!m_framing && !m_open.empty() && m_open.back().hasCrc)
            m_open.back().crc = Crc32(data, count, m_open.back().crc);
        m_sink->Append(static_cast<const uint8_t*>(data), count);
        m_sent += count;
        if (!m_open.empty())
            m_open.back().crcFrom = End();
        return;
    }
    if (count)
        std::memcpy(Extend(count), data, count);
}

void ChunkBuffer::Color(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    const uint8_t rgba[4] = {r, g, b, a};
    Bytes(rgba, sizeof rgba);
}

void ChunkBuffer::WideString(const char* text)
{
    std::vector<uint16_t> units;
    for (const unsigned char* s = reinterpret_cast<const unsigned char*>(text ? text : ""); *s;) {
        const uint32_t code = NextUtf8CodePoint(s);
        // Code points above 0xFFFF become surrogate pairs; for example, U+1F600 gives 0xD83D
        // 0xDE00.
        if (code >= 0x10000) {
            units.push_back(static_cast<uint16_t>(0xD800 + ((code - 0x10000) >> 10)));
            units.push_back(static_cast<uint16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
        } else {
            units.push_back(static_cast<uint16_t>(code));
        }
    }
    // An empty string is a zero count with no terminator. Otherwise the count includes the
    // terminating zero unit.
    if (units.empty()) {
        U32(0);
        return;
    }
    units.push_back(0);
    U32(static_cast<uint32_t>(units.size()));
    Bytes(units.data(), units.size() * sizeof(uint16_t));
}

void ChunkBuffer::ChunkValue(int64_t value)
{
    if (m_eightByteValues)
        U64(static_cast<uint64_t>(value));
    else
        U32(static_cast<uint32_t>(value));
}

void ChunkBuffer::FoldPendingCrc()
{
    if (m_open.empty())
        return;
    OpenChunk& parent = m_open.back();
    if (parent.hasCrc)
        parent.crc = Crc32(m_data.get() + (parent.crcFrom - m_sent), std::size_t(End() - parent.crcFrom), parent.crc);
    parent.crcFrom = End();
}

void ChunkBuffer::BeginChunk(uint32_t code)
{
    assert((code & typecode::kShortBit) == 0 && code != 0);
    FoldPendingCrc();
    OpenChunk chunk;
    chunk.headerOffset = End();
    chunk.hasCrc = (code & typecode::kCrcBit) != 0;
    chunk.crc = 0;
    // The header is written while m_framing is set so it stays out of the parent's CRC; the new
    // chunk's own CRC starts after it.
    m_framing = true;
    U32(code);
    ChunkValue(0);  // the length, once known
    m_framing = false;
    chunk.crcFrom = End();
    m_open.push_back(chunk);
}

void ChunkBuffer::EndChunk()
{
    assert(!m_open.empty());
    FoldPendingCrc();
    const OpenChunk chunk = m_open.back();
    m_framing = true;
    if (chunk.hasCrc)
        U32(chunk.crc);
    m_framing = false;
    m_open.pop_back();
    // Lengths of 4-byte archives fit: the writer keeps whole files of those below 4 GiB.
    const uint64_t valueOffset = chunk.headerOffset + 4;
    // The length counts everything after the length field, the CRC included. For example, with
    // 8-byte values, a header at 100 and an end at 150, the length is 150 - 104 - 8 = 38.
    const int64_t length = static_cast<int64_t>(End() - valueOffset - (m_eightByteValues ? 8 : 4));
    uint8_t value[8];
    const std::size_t width = m_eightByteValues ? 8 : 4;
    if (m_eightByteValues) {
        const uint64_t wide = static_cast<uint64_t>(length);
        std::memcpy(value, &wide, sizeof wide);
    } else {
        const uint32_t narrow = static_cast<uint32_t>(length);
        std::memcpy(value, &narrow, sizeof narrow);
    }
    // Patched in the buffer while those bytes are still held, otherwise through the sink.
    if (valueOffset >= m_sent)
        std::memcpy(m_data.get() + (valueOffset - m_sent), value, width);
    else
        m_sink->Patch(valueOffset, value, width);
    if (!m_open.empty())
        m_open.back().crcFrom = End();  // the nested chunk stays out of its parent's CRC
}

void ChunkBuffer::BeginVersionedChunk(RecordVersion version)
{
    BeginChunk(typecode::kAnonymousChunk);
    I32(version.majorVersion);
    I32(version.minorVersion);
}

void ChunkBuffer::ShortChunk(uint32_t code, int64_t value)
{
    assert((code & typecode::kShortBit) != 0);
    FoldPendingCrc();
    m_framing = true;
    U32(code);
    ChunkValue(value);
    m_framing = false;
    if (!m_open.empty())
        m_open.back().crcFrom = End();
}

}  // namespace tlmio
