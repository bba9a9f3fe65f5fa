/*
 * Serves the class table to the COM entry points. GetClassObject finds the entry for a CLSID,
 * creates its class object once, caches it, and answers with the requested interface.
 * InitializeClassTable must run before the first request, since it sets up the lock that creation
 * takes; TerminateClassTable drops the cached objects and then the lock.
 */
#include "module/ClassTable.h"

#include "afx/WinApp.h"
#include "com/ModuleLock.h"

namespace {

CRITICAL_SECTION g_classTableLock;
bool g_classTableLockReady = false;

}  // namespace

void InitializeClassTable()
{
    if (!g_classTableLockReady) {
        InitializeCriticalSection(&g_classTableLock);
        g_classTableLockReady = true;
    }
}

void TerminateClassTable()
{
    for (ClassEntry* entry = ClassTable(); entry->clsid; ++entry)
        entry->cachedClassObject.Reset();
    if (g_classTableLockReady) {
        DeleteCriticalSection(&g_classTableLock);
        g_classTableLockReady = false;
    }
}

HRESULT GetClassObject(REFCLSID clsid, REFIID iid, LPVOID* object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    HRESULT hr = S_OK;
    for (ClassEntry* entry = ClassTable(); entry->clsid; ++entry) {
        if (!entry->createClassObject || !InlineIsEqualGUID(*entry->clsid, clsid))
            continue;
        if (!entry->cachedClassObject) {
            EnterCriticalSection(&g_classTableLock);
            // Checked again under the lock, so two threads asking for the same class create its
            // object only once.
            if (!entry->cachedClassObject)
                hr = entry->createClassObject(
                    entry->createInstance, IID_IUnknown,
                    reinterpret_cast<void**>(entry->cachedClassObject.ReleaseAndGetAddressOf()));
            LeaveCriticalSection(&g_classTableLock);
        }
        if (entry->cachedClassObject)
            hr = entry->cachedClassObject->QueryInterface(iid, object);
        break;
    }
    // A CLSID not in the table leaves hr at S_OK with nothing returned, which becomes
    // CLASS_E_CLASSNOTAVAILABLE; a failed creation keeps its own code.
    if (!*object && hr == S_OK)
        hr = CLASS_E_CLASSNOTAVAILABLE;
    return hr;
}

HRESULT CanUnloadNow()
{
    if (module::LockCount() != 0)
        return S_FALSE;
    return AfxDllCanUnloadNow() == S_OK ? S_OK : S_FALSE;
}
