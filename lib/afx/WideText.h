// Wide (UTF-16) text beside the framework's 8-bit text: paths are wide from where they enter to
// where a file is opened, so that a name the ANSI code page cannot hold still names its file.
#pragma once

#include <string>

#include "afx/CString.h"

// Conversions with the ANSI code page; the 8-bit form of a wide text has look-alikes or "?"
// for what the code page cannot hold.
std::wstring AfxWideFromAnsi(const char* text);
CString AfxAnsiFromWide(const wchar_t* text);

// The folder of a path with its trailing separator: everything up to the last "\", "/" or ":";
// empty when the path has none.
std::wstring AfxFolderOfPathW(const std::wstring& path);
