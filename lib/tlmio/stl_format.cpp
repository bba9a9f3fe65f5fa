/*
 * Tells binary from ASCII STL by comparing the size that the header's facet count implies with the
 * real size, then by a leading "solid", and reads the little-endian facet count. Binary wins when
 * both hold, so a binary header that happens to begin with "solid" is still read as binary.
 * LooksBinary is for after an ASCII parse has failed: it recognises such a header when the size is
 * wrong as well.
 */
#include "tlmio/stl_format.h"

namespace tlmio {

namespace {

// A byte that text never has.
bool IsControl(unsigned char c)
{
    // The six STL blanks are excluded, so tab and line ends count as text, while DEL counts as
    // control.
    return (c < 0x20 && !IsStlSpace(c)) || c == 0x7f;
}

bool BeginsWithSolid(const unsigned char* data, std::size_t size)
{
    std::size_t i = SkipByteOrderMark(data, size);
    while (i < size && IsStlSpace(data[i]))
        ++i;
    static const char kSolid[] = "solid";
    // Compares without regard to case: OR with 0x20 lowers an ASCII capital and leaves the
    // lower-case letters of kSolid unchanged.
    for (int k = 0; k < 5; ++k, ++i)
        if (i >= size || (data[i] | 0x20) != kSolid[k])
            return false;
    // The word must end here, so "solidx" does not match; the end of the data does.
    return i == size || IsStlSpace(data[i]);
}

}  // namespace

std::size_t SkipByteOrderMark(const unsigned char* data, std::size_t size)
{
    return size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF ? 3 : 0;
}

std::uint32_t BinaryFacetCount(const unsigned char* data)
{
    const unsigned char* p = data + kBinaryHeaderSize;
    // Assembled byte by byte, so the count is little-endian on any host.
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

StlFormat DetectStlFormat(const unsigned char* data, std::size_t size)
{
    return DetectStlFormat(data, size, size);
}

StlFormat DetectStlFormat(const unsigned char* head, std::size_t headSize, std::uint64_t size)
{
    if (size == 0)
        return StlFormat::kEmpty;
    // The headSize test keeps BinaryFacetCount within the bytes given, and the size test decides
    // alone when both formats would fit.
    if (size >= kBinaryPreambleSize && headSize >= kBinaryPreambleSize && BinaryStlSize(BinaryFacetCount(head)) == size)
        return StlFormat::kBinary;
    if (BeginsWithSolid(head, headSize))
        return StlFormat::kAscii;
    return size < kBinaryPreambleSize ? StlFormat::kShortBinary : StlFormat::kBadBinary;
}

StlFacetView BinaryFacets(const unsigned char* data)
{
    StlFacetView view;
    view.first = data + kBinaryPreambleSize;
    view.stride = kBinaryFacetSize;
    view.count = BinaryFacetCount(data);
    return view;
}

bool LooksBinary(const unsigned char* data, std::size_t size)
{
    if (size < kBinaryPreambleSize)
        return false;
    // Four bytes of text there announce at least 0x09090909 (151 million) facets: a damaged
    // text file is far likelier than a binary one of 7.5 GB or more.
    bool countIsText = true;
    for (std::size_t i = kBinaryHeaderSize; i < kBinaryPreambleSize; ++i)
        countIsText = countIsText && !IsControl(data[i]);
    if (countIsText)
        return false;
    // Looks at the header and the first facet record, or at as much of them as the data holds.
    const std::size_t end =
        size < kBinaryPreambleSize + kBinaryFacetSize ? size : kBinaryPreambleSize + kBinaryFacetSize;
    for (std::size_t i = 0; i < end; ++i)
        if (IsControl(data[i]))
            return true;
    return false;
}

}  // namespace tlmio
