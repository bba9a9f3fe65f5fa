#include "tlmio/TLMIO.h"

#include <new>
#include <utility>

#include "tlmio/3dm_writer.h"
#include "tlmio/failure_text.h"

namespace {

CString g_3dmError;

// `provenance` null: the library names itself.
int WriteMeshes(const ON_ClassArray<ON_Mesh>& meshes, const CString& path, int options, int version,
                const TLM3DMProvenance* provenance)
{
    CString error;
    try {
        const TLM3DMProvenance library = provenance ? TLM3DMProvenance() : tlmio::LibraryProvenance();
        if (tlmio::Write3dmFile(meshes, path, options, version, provenance ? *provenance : library, error))
            return 1;
    } catch (const std::bad_alloc&) {
        // Naming the library as the writer takes memory too.
        tlmio::FormatFailure(error, "Unable to write the 3DM file \"%s\": not enough memory", path.GetString());
    } catch (...) {
        // Write3dmFile reports its own failures; nothing else may cross into the caller either.
        tlmio::FormatFailure(error, "Unable to write the 3DM file \"%s\".", path.GetString());
    }
    g_3dmError = std::move(error);
    return 0;
}

}  // namespace

int TLM3DM::MeshTo3DM(const ON_ClassArray<ON_Mesh>& meshes, CString path, int options, int version)
{
    return WriteMeshes(meshes, path, options, version, nullptr);
}

int TLM3DM::MeshTo3DM(const ON_ClassArray<ON_Mesh>& meshes, CString path, int options, int version,
                      const TLM3DMProvenance& provenance)
{
    return WriteMeshes(meshes, path, options, version, &provenance);
}

CString TLM3DM::GetError()
{
    return tlmio::CopyFailure(g_3dmError);
}
