// Which of the two STL formats a file is in, and the facets of a binary one.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tlmio/stl_facets.h"

namespace tlmio {

// The blanks and line ends of STL text: space, tab, line feed, vertical tab, form feed, carriage
// return.
constexpr bool IsStlSpace(unsigned char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

enum class StlFormat {
    kBinary,  // the size is exactly that of the facets its header announces
    kAscii,   // otherwise, the first word is "solid"
    kEmpty,
    kShortBinary,  // neither, and too short to hold a binary header
    kBadBinary,    // neither: a binary header whose facet count does not match the size
};

StlFormat DetectStlFormat(const unsigned char* data, std::size_t size);

// The same from the first `headSize` bytes of a file of `size` bytes: the binary header's count
// (when `headSize` is at least kBinaryPreambleSize) and the first word decide.
StlFormat DetectStlFormat(const unsigned char* head, std::size_t headSize, std::uint64_t size);

// 3 when the text begins with the UTF-8 byte order mark that some Windows tools write, else 0.
std::size_t SkipByteOrderMark(const unsigned char* data, std::size_t size);

// The facet count of a binary header; `size` at least kBinaryPreambleSize.
std::uint32_t BinaryFacetCount(const unsigned char* data);

// Bytes that a binary file announcing `facetCount` facets has.
inline std::uint64_t BinaryStlSize(std::uint32_t facetCount)
{
    return kBinaryPreambleSize + static_cast<std::uint64_t>(kBinaryFacetSize) * facetCount;
}

// The facets of a binary file that DetectStlFormat called kBinary.
StlFacetView BinaryFacets(const unsigned char* data);

// True when the first bytes hold a control character that text never has but binary facets
// nearly always do, and the facet count of a binary header is not text: a file that begins
// with "solid" and still fails as ASCII before its first facet is then reported as the damaged
// binary file it is.
bool LooksBinary(const unsigned char* data, std::size_t size);

}  // namespace tlmio
