// The Help and About commands.
#pragma once

#include <oaidl.h>

#include <string>

#include "afx/CString.h"
#include "com/ComPtr.h"

// Full path of "Pelorin.chm" in the folder of the module that holds this code. The 8-bit form
// has look-alikes for what the ANSI code page cannot hold: open the file by the wide one.
std::wstring GetHelpFilePathW();
CString GetHelpFilePath();

void OnHelpCommand(ComPtr<IDispatch> application);
void OnAboutCommand(ComPtr<IDispatch> application);
