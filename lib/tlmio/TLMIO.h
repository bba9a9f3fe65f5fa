// The mesh-file library TLMIO ("TLMIO.dll" on Windows): STL files to meshes, meshes to 3DM files.
// Nothing throws across this interface: every operation returns 0 on failure and leaves the
// reason in its class's GetError().
//
// Paths come as 8-bit text in the system's code page (the ANSI code page on Windows, where a name
// that it cannot hold does not reach the disk) or as wide text, which on Windows names any file.
// Both forms call one implementation; the GetError texts keep every character of the paths they
// name in GetErrorW, and GetError gives them in the 8-bit code page.
#pragma once

#include <string>

#include "afx/CString.h"
#include "on/ON_Mesh.h"

#if defined(_WIN32) && defined(TLMIO_DLL)
#if defined(TLMIO_BUILDING)
#define TLMIO_API __declspec(dllexport)
#else
#define TLMIO_API __declspec(dllimport)
#endif
#else
#define TLMIO_API
#endif

class TLMIO_API TLMSTL {
public:
    static constexpr double kDefaultCreaseAngleDegrees = 30.0;

    // Appends the file's meshes to `meshes` (one per solid; faces sharing exact corner positions
    // are welded, vertex normals are split at edges of the crease angle or sharper). Returns
    // nonzero on success; on failure `meshes` is left as it was.
    static int STLToMesh(CString path, ON_ClassArray<ON_Mesh>& meshes);
    static int STLToMesh(CString path, ON_ClassArray<ON_Mesh>& meshes, double creaseAngleDegrees);
    static int STLToMesh(const wchar_t* path, ON_ClassArray<ON_Mesh>& meshes);
    static int STLToMesh(const wchar_t* path, ON_ClassArray<ON_Mesh>& meshes, double creaseAngleDegrees);
    // The reason for the last failed read, naming the file and the place.
    static CString GetError();
    static std::wstring GetErrorW();
};

// Where a 3DM file comes from. The application is named in the file's start comment and its
// application properties, where readers show who wrote it. The source is the file the meshes
// were read from: the writer refuses an output path that names that file by any spelling.
struct TLM3DMProvenance {
    CString applicationName;     // required, e.g. "stl23dm"
    CString applicationVersion;  // e.g. "1.0.4.0"
    CString applicationUrl;      // may be empty
    CString applicationDetails;  // may be empty: then "NAME version VERSION"
    CString sourcePath;          // may be empty: no file to keep
    std::wstring sourcePathW;    // the source as a wide path; when not empty, used in place of sourcePath
};

class TLMIO_API TLM3DM {
public:
    // An option: the file carries no preview picture of the model in its properties.
    static constexpr int kNoPreview = 1;

    // Writes the meshes as a 3DM archive of `version` (2, 3, 4, 50, 60, 70, 80); `options` is 0
    // (with a preview picture, as file browsers show it) or kNoPreview. Returns nonzero when the
    // file is complete at `path`; on failure nothing is left at `path` but what was there before.
    // Without a provenance the file names this library as the application that wrote it.
    static int MeshTo3DM(const ON_ClassArray<ON_Mesh>& meshes, CString path, int options, int version);
    static int MeshTo3DM(const ON_ClassArray<ON_Mesh>& meshes, CString path, int options, int version,
                         const TLM3DMProvenance& provenance);
    static int MeshTo3DM(const ON_ClassArray<ON_Mesh>& meshes, const wchar_t* path, int options, int version);
    static int MeshTo3DM(const ON_ClassArray<ON_Mesh>& meshes, const wchar_t* path, int options, int version,
                         const TLM3DMProvenance& provenance);
    static CString GetError();
    static std::wstring GetErrorW();
    // Removes the temporary files of the writes in progress, for a program about to end in the
    // middle of one (a signal or console control handler); those writes then fail. Safe in a
    // POSIX signal handler.
    static void RemovePendingFiles() noexcept;
};
