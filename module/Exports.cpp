// The DLL's exports. Whatever the module throws stops here: a C++ exception must never reach a
// registration tool or the COM runtime.
#include <windows.h>
#include <unknwn.h>

#include "addin/HostBoundary.h"
#include "module/ClassTable.h"
#include "module/Registration.h"

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* object)
{
    return GuardEntry(ModuleState::Caller, ReportToCaller(), [&] {
        if (object)
            *object = nullptr;
        return GetClassObject(clsid, iid, object);
    });
}

STDAPI DllCanUnloadNow()
{
    return GuardEntry(ModuleState::AddIn, ReportToCaller(), [] { return CanUnloadNow(); });
}

STDAPI DllRegisterServer()
{
    return GuardEntry(ModuleState::AddIn, ReportToCaller(), [] { return RegisterServer(); });
}

STDAPI DllUnregisterServer()
{
    return GuardEntry(ModuleState::AddIn, ReportToCaller(), [] { return UnregisterServer(); });
}
