// The full path of a loaded module, in the form the system reports it, of any length.
#pragma once

#include <windows.h>

#include <string>

#include "afx/CString.h"

CString AfxModuleFilePath(HMODULE module);  // ANSI code page
std::wstring AfxModuleFilePathW(HMODULE module);

// The folder of an ANSI path with its trailing separator: everything up to the last "\", "/" or
// ":", of any length; empty when the path has none. It steps by character, so the trail byte of
// a double-byte character is never taken for a separator.
CString AfxFolderOfPath(const char* path);
