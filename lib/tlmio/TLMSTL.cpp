#include "tlmio/TLMIO.h"

#include <utility>

#include "tlmio/failure_text.h"
#include "tlmio/stl_reader.h"

namespace {
CString g_stlError;
}

int TLMSTL::STLToMesh(CString path, ON_ClassArray<ON_Mesh>& meshes)
{
    return STLToMesh(std::move(path), meshes, kDefaultCreaseAngleDegrees);
}

int TLMSTL::STLToMesh(CString path, ON_ClassArray<ON_Mesh>& meshes, double creaseAngleDegrees)
{
    CString error;
    try {
        tlmio::StlReadOptions options;
        options.creaseAngleDegrees = creaseAngleDegrees;
        if (tlmio::ReadStlFile(path, meshes, options, error))
            return 1;
    } catch (...) {
        // ReadStlFile reports its own failures; nothing else may cross into the caller either.
        tlmio::FormatFailure(error, "Unable to read the STL file \"%s\".", path.GetString());
    }
    g_stlError = std::move(error);
    return 0;
}

CString TLMSTL::GetError()
{
    return tlmio::CopyFailure(g_stlError);
}
