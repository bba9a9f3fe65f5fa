// Mesh extraction: the host saves the active document as a temporary STL file, the mesh-file
// library reads it into the caller's mesh list.
#pragma once

#include <oaidl.h>

#include <string>

#include "afx/CString.h"
#include "com/ComPtr.h"
#include "on/ON_Mesh.h"

// 1 when `meshes` (empty on entry) holds at least one mesh of the active document; 0 with the
// extraction error text set otherwise. Failed host calls raise ComError.
int ExtractMeshes(ComPtr<IDispatch> application, ON_ClassArray<ON_Mesh>& meshes);

// The text keeps the characters of a path it names; the 8-bit form has them in the ANSI code page.
CString GetExtractionError();
std::wstring GetExtractionErrorW();
void SetExtractionError(const CString& text);
void SetExtractionError(const std::wstring& text);

// "TLMTemp.stl" in the folder named by "temp", or in the system's temporary folder without it;
// empty when the system names none. The 8-bit form has look-alikes for what the ANSI code page
// cannot hold.
std::wstring TempStlPathW();
CString TempStlPath();
