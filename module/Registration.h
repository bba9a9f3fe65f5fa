// Self-registration: the registration script, the type library and the host's add-in keys.
#pragma once

#include <windows.h>
#include <comcat.h>

// Runs the "REGISTRY" script resource 100 with %MODULE% bound to the module's path.
HRESULT RunRegistrationScript(BOOL registering);

// The add-in keys below the class key: display name, summary, help, AutoConnect, the
// environment categories and the implemented "Solid Edge Add-in" category. The help text is a
// path, written as wide text so that it keeps every character of the folder.
HRESULT RegisterAddInKeys(CLSID clsid, DWORD autoConnect, LCID locale, const char* displayName, const char* summary,
                          const wchar_t* helpText, ULONG requiredCount, const CATID* required, ULONG environmentCount,
                          const CATID* environments, ULONG formatCount, const CLSID* formats);
HRESULT UnregisterAddInKeys(CLSID clsid, ULONG requiredCount, const CATID* required, ULONG environmentCount,
                            const CATID* environments);

// What DllRegisterServer and DllUnregisterServer do, in the module's own state (module/Exports.cpp
// holds the exports, which make it current).
HRESULT RegisterServer();
HRESULT UnregisterServer();
