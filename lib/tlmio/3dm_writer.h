// 3DM archive writer for polygon meshes.
#pragma once

#include "afx/CString.h"
#include "on/ON_Mesh.h"
#include "tlmio/3dm_writer_tuning.h"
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

bool Write3dmFileTuned(const ON_ClassArray<ON_Mesh>& meshes, const char* path, int options, int version,
                       const TLM3DMProvenance& provenance, const WriterTuning& tuning, CString& error);

}  // namespace detail

}  // namespace tlmio
