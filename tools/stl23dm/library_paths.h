// The converter's paths (UTF-8) at the mesh-file library's writer interface: its wide entry
// points on Windows, so that any name reaches the disk; elsewhere its 8-bit ones, which take the
// bytes as the system does. Error texts come back as UTF-8.
#pragma once

#include <string>

#include "tlmio/TLMIO.h"

namespace stl23dm {

// `source` is the input the output must not name; the provenance's source is set from it.
bool Write3dm(const ON_ClassArray<ON_Mesh>& meshes, const std::string& output, int options, int version,
              const std::string& source, TLM3DMProvenance provenance);
std::string Write3dmError();

#ifdef _WIN32
// The console shows UTF-8 while this lives; its code page is restored after.
class Utf8Console {
public:
    Utf8Console();
    ~Utf8Console();
    Utf8Console(const Utf8Console&) = delete;
    Utf8Console& operator=(const Utf8Console&) = delete;

private:
    unsigned m_codePage;
};
#endif

}  // namespace stl23dm
