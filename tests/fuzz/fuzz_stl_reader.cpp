// Any bytes through the STL reader: it must not crash, must explain every refusal, must leave
// the mesh list alone when it refuses, and every mesh it returns must be valid. Read again in
// small blocks, the bytes must give the same answer.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "on/ON_Mesh.h"
#include "tlmio/stl_reader.h"

namespace {

[[noreturn]] void Fail(const char* what, const char* detail)
{
    std::fprintf(stderr, "fuzz_stl_reader: %s: %s\n", what, detail);
    std::abort();
}

template <typename T>
bool SameArray(const ON_SimpleArray<T>& a, const ON_SimpleArray<T>& b)
{
    return a.Count() == b.Count() &&
           (a.Count() == 0 || std::memcmp(a.Array(), b.Array(), sizeof(T) * std::size_t(a.Count())) == 0);
}

// The same bytes in blocks of 1 to 61 bytes: the same meshes, or the same refusal.
void ExpectSameInSmallBlocks(const std::uint8_t* data, std::size_t size, tlmio::StlReadOptions options, bool ok,
                             const ON_ClassArray<ON_Mesh>& meshes, const CString& error)
{
    options.blockSize = 1 + size % 61;
    ON_ClassArray<ON_Mesh> again;
    CString againError;
    if (tlmio::ReadStlBytes(data, size, "fuzz.stl", again, options, againError) != ok)
        Fail("small blocks changed the outcome", ok ? againError : error);
    if (againError != error)
        Fail("small blocks changed the error", againError);
    if (again.Count() != meshes.Count())
        Fail("small blocks changed the mesh count", "");
    for (int i = 0; i < meshes.Count(); ++i)
        if (!SameArray(again[i].m_V, meshes[i].m_V) || !SameArray(again[i].m_F, meshes[i].m_F) ||
            !SameArray(again[i].m_N, meshes[i].m_N) || !SameArray(again[i].m_FN, meshes[i].m_FN))
            Fail("small blocks changed a mesh", "");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The three ways of grouping corners: flat, creased at the default angle, smooth.
    static const double kCreaseAngles[] = {0.0, 30.0, 180.0};
    tlmio::StlReadOptions options;
    options.creaseAngleDegrees = kCreaseAngles[size % 3];

    ON_ClassArray<ON_Mesh> meshes;
    CString error;
    const bool ok = tlmio::ReadStlBytes(data, size, "fuzz.stl", meshes, options, error);
    ExpectSameInSmallBlocks(data, size, options, ok, meshes, error);
    if (!ok) {
        if (error.IsEmpty())
            Fail("refused without a reason", "");
        if (meshes.Count() != 0)
            Fail("refused but changed the mesh list", error);
        return 0;
    }
    for (int i = 0; i < meshes.Count(); ++i) {
        CString reason;
        if (!meshes[i].IsValid(&reason))
            Fail("invalid mesh", reason);
        if (!meshes[i].HasVertexNormals() || !meshes[i].HasFaceNormals())
            Fail("mesh without normals", "");
    }
    return 0;
}
