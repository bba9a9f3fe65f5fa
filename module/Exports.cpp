// The DLL's exports. Whatever the module throws stops here: a C++ exception must never reach a
// registration tool or the COM runtime.
#include <windows.h>
#include <unknwn.h>

#include <new>

#include "com/ComError.h"
#include "module/ClassTable.h"
#include "module/Registration.h"

namespace {

template <class Body>
HRESULT GuardExport(Body&& body) noexcept
{
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (const ComError& error) {
        return error.Result();
    } catch (...) {
        return E_UNEXPECTED;
    }
}

}  // namespace

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* object)
{
    return GuardExport([&] {
        if (object)
            *object = nullptr;
        return GetClassObject(clsid, iid, object);
    });
}

STDAPI DllCanUnloadNow()
{
    return GuardExport([] { return CanUnloadNow(); });
}

STDAPI DllRegisterServer()
{
    return GuardExport([] { return RegisterServer(); });
}

STDAPI DllUnregisterServer()
{
    return GuardExport([] { return UnregisterServer(); });
}
