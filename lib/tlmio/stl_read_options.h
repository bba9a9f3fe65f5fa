// How the STL reader reads: crease angle, threads, block size, progress.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tlmio/TLMIO.h"

namespace tlmio {

struct StlReadOptions {
    double creaseAngleDegrees =
        TLMSTL::kDefaultCreaseAngleDegrees;  // faces meeting at this angle or a sharper one do not share vertex normals
    // Facets from which a mesh is read on two threads: starting one costs about as much as
    // handling this many. The result is the same either way.
    std::size_t threadedFacetCount = 1024;
    // Bytes read at a time: the reader holds a few blocks of the file, never all of it. Any size
    // from 1 gives the same meshes.
    std::size_t blockSize = std::size_t(1) << 20;
    // Told after each block, on the caller's thread, how many of the file's bytes are read.
    void (*progress)(void* context, std::uint64_t bytesRead, std::uint64_t bytesInAll) = nullptr;
    void* progressContext = nullptr;
};

}  // namespace tlmio
