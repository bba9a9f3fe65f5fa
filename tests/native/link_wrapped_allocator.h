// Allocation failure on demand, for the allocation-failure sweep. The sweep's build links the
// library with the C allocator wrapped (-Wl,--wrap=malloc,...) and with operator new and
// delete replaced by this file's, so every allocation the library, its arrays, its strings and
// zlib make passes through here; the product itself allocates as usual.
#pragma once

#include <cstddef>

namespace link_wrapped_allocator {

enum class Failure {
    kNone,       // count only
    kOne,        // the chosen allocation fails, later ones succeed again
    kFromThenOn  // the chosen allocation and every later one fail: memory stays exhausted
};

// Starts counting allocations; with a failure, allocation number `failAt` (1-based) fails.
void Start(Failure failure = Failure::kNone, long failAt = 0);

struct Window {
    long allocations = 0;  // attempted since Start, failed ones included
    long failed = 0;
    long stillLive = 0;     // made since Start and not freed by Stop
    bool overflow = false;  // too many live blocks to follow: stillLive is not exact
};

// Stops counting and failing.
Window Stop();

}  // namespace link_wrapped_allocator
