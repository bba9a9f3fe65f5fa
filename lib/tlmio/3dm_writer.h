// 3DM archive writer for polygon meshes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "afx/CString.h"
#include "on/ON_Mesh.h"
#include "tlmio/TLMIO.h"

namespace tlmio {

// The library naming itself as the application that wrote a file.
TLM3DMProvenance LibraryProvenance();

// Writes `meshes` as a 3DM archive of `version` (2, 3, 4, 50, 60, 70, 80) at `path`, through a
// temporary file in the same folder that is renamed into place. `options` is 0 or
// TLM3DM::kNoPreview (no preview picture).
// The provenance names the writing application and the source file that `path` must not name.
// On failure returns false, sets `error` and leaves `path` as it was.
bool Write3dmFile(const ON_ClassArray<ON_Mesh>& meshes, const char* path, int options, int version,
                  const TLM3DMProvenance& provenance, CString& error);
// The same with LibraryProvenance().
bool Write3dmFile(const ON_ClassArray<ON_Mesh>& meshes, const char* path, int options, int version, CString& error);

namespace detail {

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

bool Write3dmFileTuned(const ON_ClassArray<ON_Mesh>& meshes, const char* path, int options, int version,
                       const TLM3DMProvenance& provenance, const WriterTuning& tuning, CString& error);

}  // namespace detail

}  // namespace tlmio
