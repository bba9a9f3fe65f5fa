/*
 * Passes UTF-8 paths to the library's 3DM writer and returns its error text as UTF-8. On Windows
 * the paths are widened and the error narrowed; elsewhere they pass through as bytes. Utf8Console
 * switches the Windows console to UTF-8 while it exists.
 */
#include "tools/stl23dm/library_paths.h"

#include <cstdio>

#include "tlmio/path_text.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace stl23dm {

#ifdef _WIN32

bool Write3dm(const ON_ClassArray<ON_Mesh>& meshes, const std::string& output, int options, int version,
              const std::string& source, TLM3DMProvenance provenance)
{
    // The provenance is a by-value copy, so setting its source here leaves the caller's object
    // unchanged.
    provenance.sourcePathW = tlmio::WideFromUtf8(source.c_str());
    return TLM3DM::MeshTo3DM(meshes, tlmio::WideFromUtf8(output.c_str()).c_str(), options, version, provenance) != 0;
}

std::string Write3dmError()
{
    return tlmio::Utf8FromWide(TLM3DM::GetErrorW().c_str());
}

// The old code page is read before the switch so the destructor can restore it; a zero result
// leaves the page as UTF-8 at exit.
Utf8Console::Utf8Console() : m_codePage(GetConsoleOutputCP())
{
    SetConsoleOutputCP(CP_UTF8);
}

Utf8Console::~Utf8Console()
{
    // Buffered output is flushed while the console still shows UTF-8, before the old page comes
    // back.
    std::fflush(stdout);
    std::fflush(stderr);
    if (m_codePage)
        SetConsoleOutputCP(m_codePage);
}

#else

bool Write3dm(const ON_ClassArray<ON_Mesh>& meshes, const std::string& output, int options, int version,
              const std::string& source, TLM3DMProvenance provenance)
{
    provenance.sourcePath = source.c_str();
    return TLM3DM::MeshTo3DM(meshes, output.c_str(), options, version, provenance) != 0;
}

std::string Write3dmError()
{
    return TLM3DM::GetError().GetString();
}

#endif

}  // namespace stl23dm
