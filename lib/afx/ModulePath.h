// The full path of a loaded module, in the form the system reports it, of any length.
#pragma once

#include <windows.h>

#include <string>

std::wstring AfxModuleFilePathW(HMODULE module);
