// The settings the 3DM writer fixes, open for measurements and for tests.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tlmio::detail {

// Settings that Write3dmFile fixes, open for measurements and for tests of limits that real
// data would take gigabytes to reach.
struct WriterTuning {
    // Float coordinates and normals barely compress beyond level 1 (files ~1% larger than at
    // level 9 on 1M-triangle meshes), while levels 6 and 9 take two to five times as long.
    int zlibLevel = 1;
    uint64_t maxFileSize = 0;  // 0: the archive version's own limit
    // Bytes from which a mesh's normals are deflated on a second thread, beside its vertices:
    // smaller arrays pack faster than a thread starts. The file is the same either way.
    std::size_t smallestArrayForThread = std::size_t(1) << 20;
    // Bytes of a mesh record the writer holds before it sends them to the file. The file is the
    // same for any size from 1.
    std::size_t heldRecordBytes = std::size_t(1) << 20;
};

}  // namespace tlmio::detail
