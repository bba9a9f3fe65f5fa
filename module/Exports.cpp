// The DLL's exports. Whatever the module throws stops here: a C++ exception must never reach a
// registration tool or the COM runtime.
#include <windows.h>
#include <unknwn.h>

#include "com/EntryGuard.h"
#include "module/ClassTable.h"
#include "module/Registration.h"

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* object)
{
    return GuardEntry(CurrentModule::Caller, ReportToCaller(), [&] {
        if (object)
            *object = nullptr;
        return GetClassObject(clsid, iid, object);
    });
}

STDAPI DllCanUnloadNow()
{
    return GuardEntry(CurrentModule::AddIn, ReportToCaller(), [] { return CanUnloadNow(); });
}

STDAPI DllRegisterServer()
{
    return GuardEntry(CurrentModule::AddIn, ReportToCaller(), [] { return RegisterServer(); });
}

STDAPI DllUnregisterServer()
{
    return GuardEntry(CurrentModule::AddIn, ReportToCaller(), [] { return UnregisterServer(); });
}
