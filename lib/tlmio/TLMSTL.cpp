/*
 * Public STL reading entry points. Both path forms are converted to the library's text, then
 * ReadMeshes calls ReadStlFile with the crease angle and keeps any failure text in g_stlError for
 * GetError and GetErrorW. No exception leaves these functions: conversion failures and anything
 * thrown by the reader become a text and a result of 0.
 */
#include "tlmio/TLMIO.h"

#include <utility>

#include "tlmio/failure_text.h"
#include "tlmio/path_text.h"
#include "tlmio/stl_reader.h"

namespace {

// Holds the last failure only: a successful read returns before it is touched, so an earlier text
// stays.
CString g_stlError;  // the library's text (path_text.h)

// `path` in the library's text.
int ReadMeshes(const CString& path, ON_ClassArray<ON_Mesh>& meshes, double creaseAngleDegrees)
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

}  // namespace

int TLMSTL::STLToMesh(CString path, ON_ClassArray<ON_Mesh>& meshes)
{
    // Uses kDefaultCreaseAngleDegrees, 30 degrees.
    return STLToMesh(std::move(path), meshes, kDefaultCreaseAngleDegrees);
}

int TLMSTL::STLToMesh(CString path, ON_ClassArray<ON_Mesh>& meshes, double creaseAngleDegrees)
{
    CString libraryPath;
    try {
        libraryPath = tlmio::LibraryTextFromAnsi(std::move(path));
    } catch (...) {
        // A failed conversion is reported as lack of memory and written straight to g_stlError,
        // since ReadMeshes is never reached.
        tlmio::FormatFailure(g_stlError, "Not enough memory to read an STL file.");
        return 0;
    }
    return ReadMeshes(libraryPath, meshes, creaseAngleDegrees);
}

int TLMSTL::STLToMesh(const wchar_t* path, ON_ClassArray<ON_Mesh>& meshes)
{
    return STLToMesh(path, meshes, kDefaultCreaseAngleDegrees);
}

int TLMSTL::STLToMesh(const wchar_t* path, ON_ClassArray<ON_Mesh>& meshes, double creaseAngleDegrees)
{
    CString libraryPath;
    try {
        libraryPath = tlmio::Utf8FromWide(path).c_str();
    } catch (...) {
        tlmio::FormatFailure(g_stlError, "Not enough memory to read an STL file.");
        return 0;
    }
    return ReadMeshes(libraryPath, meshes, creaseAngleDegrees);
}

CString TLMSTL::GetError()
{
    return tlmio::AnsiFromLibraryText(g_stlError);
}

std::wstring TLMSTL::GetErrorW()
{
    return tlmio::WideFromLibraryText(g_stlError);
}
