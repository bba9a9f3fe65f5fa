// Bytes of a 3DM archive being built in memory: little-endian values, strings and ids, and
// nested chunks whose lengths and CRCs are filled in as each chunk closes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "tlmio/3dm_uuid.h"
#include "tlmio/byte_order.h"

namespace tlmio {

// The layout version of a record, major.minor. A class payload starts with it packed into one
// byte (major x 16 + minor); a versioned chunk starts with the two numbers.
struct RecordVersion {
    int majorVersion;
    int minorVersion;

    constexpr uint8_t Packed() const { return static_cast<uint8_t>(majorVersion * 16 + minorVersion); }
};

// zlib's CRC-32 (initial value 0) over any number of bytes.
uint32_t Crc32(const void* data, std::size_t size, uint32_t crc = 0);

// Where a buffer written out while it is built sends its bytes: appended in order, and a chunk
// length patched where it was sent. Offsets count from the buffer's first byte since Clear. A
// sink that fails throws.
class ChunkSink {
public:
    virtual void Append(const uint8_t* data, std::size_t size) = 0;
    virtual void Patch(uint64_t offset, const void* data, std::size_t size) = 0;

protected:
    ~ChunkSink() = default;
};

class ChunkBuffer {
public:
    explicit ChunkBuffer(bool eightByteValues) : m_eightByteValues(eightByteValues) {}
    ChunkBuffer(const ChunkBuffer&) = delete;
    ChunkBuffer& operator=(const ChunkBuffer&) = delete;

    // The bytes held, after those sent to a sink.
    const uint8_t* Data() const { return m_data.get(); }
    std::size_t Size() const { return m_size; }
    void Clear();                     // keeps the storage and the sink for the next use
    void Reserve(std::size_t bytes);  // total capacity, to avoid regrowth of large records

    // From now on the buffer holds at most about `heldBytes`: older bytes go to `sink` (null:
    // the buffer holds everything again). Large arrays go to the sink directly.
    void SendTo(ChunkSink* sink, std::size_t heldBytes);

    // Room for `count` bytes that the caller fills in; valid until the buffer grows again.
    uint8_t* Extend(std::size_t count);

    void Bytes(const void* data, std::size_t count);
    void U8(uint8_t value) { *Extend(1) = value; }
    void Bool(bool value) { U8(value ? 1 : 0); }
    void I16(int16_t value) { Bytes(&value, sizeof value); }
    void I32(int32_t value) { Bytes(&value, sizeof value); }
    void U32(uint32_t value) { Bytes(&value, sizeof value); }
    void U64(uint64_t value) { Bytes(&value, sizeof value); }
    void F32(float value) { Bytes(&value, sizeof value); }
    void F64(double value) { Bytes(&value, sizeof value); }
    void Id(const Uuid& id) { Bytes(id.bytes, sizeof id.bytes); }
    void Version(RecordVersion version) { U8(version.Packed()); }
    void Color(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
    // UTF-16 with a count that includes the terminator; the empty string is a bare count of 0.
    // Bytes that are not UTF-8 are taken as Latin-1, so any 8-bit text survives.
    void WideString(const char* text);
    // A chunk value (length or short-chunk value) in the archive's width.
    void ChunkValue(int64_t value);

    // Long chunks nest; the CRC (when the typecode asks for one) covers the bytes written
    // directly into the chunk, never those of the chunks nested in it.
    void BeginChunk(uint32_t typecode);
    void EndChunk();
    // The anonymous form that starts with its own major and minor version numbers.
    void BeginVersionedChunk(RecordVersion version);
    void ShortChunk(uint32_t typecode, int64_t value);

private:
    struct OpenChunk {
        uint64_t headerOffset;  // offsets count the bytes sent to the sink too
        bool hasCrc;
        uint32_t crc;
        uint64_t crcFrom;  // start of the direct bytes not yet in `crc`
    };
    void FoldPendingCrc();
    void Reallocate(std::size_t capacity);
    uint64_t End() const { return m_sent + m_size; }
    void Send();

    ChunkSink* m_sink = nullptr;
    std::size_t m_heldBytes = 0;
    uint64_t m_sent = 0;
    bool m_framing = false;  // writing a chunk's header or CRC: bytes sent meanwhile are in no CRC

    std::unique_ptr<uint8_t[]> m_data;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
    bool m_eightByteValues;
    std::vector<OpenChunk> m_open;
};

}  // namespace tlmio
