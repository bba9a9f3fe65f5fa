#include "tlmio/TLMIO.h"

#include <new>
#include <utility>

#include "tlmio/3dm_writer.h"
#include "tlmio/failure_text.h"
#include "tlmio/path_text.h"
#include "tlmio/pending_temp_files.h"

namespace {

CString g_3dmError;  // the library's text (path_text.h)

// `path` and the provenance's source in the library's text; `provenance` null: the library names itself.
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

// The caller's provenance with its source path in the library's text.
TLM3DMProvenance LibraryProvenanceOf(const TLM3DMProvenance& provenance)
{
    TLM3DMProvenance converted = provenance;
    if (!provenance.sourcePathW.empty())
        converted.sourcePath = tlmio::Utf8FromWide(provenance.sourcePathW.c_str()).c_str();
    else
        converted.sourcePath = tlmio::LibraryTextFromAnsi(provenance.sourcePath);
    converted.sourcePathW.clear();
    return converted;
}

// Both forms of the path meet here: `toLibraryText` converts it, which takes memory too.
template <class Convert>
int WriteConverted(const ON_ClassArray<ON_Mesh>& meshes, Convert toLibraryText, int options, int version,
                   const TLM3DMProvenance* provenance)
{
    CString path;
    TLM3DMProvenance converted;
    try {
        path = toLibraryText();
        if (provenance)
            converted = LibraryProvenanceOf(*provenance);
    } catch (...) {
        tlmio::FormatFailure(g_3dmError, "Not enough memory to write a 3DM file.");
        return 0;
    }
    return WriteMeshes(meshes, path, options, version, provenance ? &converted : nullptr);
}

}  // namespace

int TLM3DM::MeshTo3DM(const ON_ClassArray<ON_Mesh>& meshes, CString path, int options, int version)
{
    return WriteConverted(
        meshes, [&] { return tlmio::LibraryTextFromAnsi(std::move(path)); }, options, version, nullptr);
}

int TLM3DM::MeshTo3DM(const ON_ClassArray<ON_Mesh>& meshes, CString path, int options, int version,
                      const TLM3DMProvenance& provenance)
{
    return WriteConverted(
        meshes, [&] { return tlmio::LibraryTextFromAnsi(std::move(path)); }, options, version, &provenance);
}

int TLM3DM::MeshTo3DM(const ON_ClassArray<ON_Mesh>& meshes, const wchar_t* path, int options, int version)
{
    return WriteConverted(
        meshes, [&] { return CString(tlmio::Utf8FromWide(path).c_str()); }, options, version, nullptr);
}

int TLM3DM::MeshTo3DM(const ON_ClassArray<ON_Mesh>& meshes, const wchar_t* path, int options, int version,
                      const TLM3DMProvenance& provenance)
{
    return WriteConverted(
        meshes, [&] { return CString(tlmio::Utf8FromWide(path).c_str()); }, options, version, &provenance);
}

CString TLM3DM::GetError()
{
    return tlmio::AnsiFromLibraryText(g_3dmError);
}

std::wstring TLM3DM::GetErrorW()
{
    return tlmio::WideFromLibraryText(g_3dmError);
}

void TLM3DM::RemovePendingFiles() noexcept
{
    tlmio::RemovePendingTempFiles();
}
