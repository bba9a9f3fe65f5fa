// The module's class table and the entry points that serve it.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include "com/ComPtr.h"
#include "module/ClassFactory.h"

struct ClassEntry {
    const CLSID* clsid;  // null ends the table
    HRESULT (*registration)(BOOL registering);
    HRESULT (*createClassObject)(InstanceCreator creator, REFIID iid, void** object);
    InstanceCreator createInstance;
    ComPtr<IUnknown> cachedClassObject;  // null until the first successful request
};

// The table's entries (module/ClassEntries.cpp).
// {8298E24A-F153-49E7-8919-A9E94FC9DE7F}
extern const CLSID CLSID_SEAddin;
ClassEntry* ClassTable();

void InitializeClassTable();
// Releases the cached class objects and the table's lock.
void TerminateClassTable();

// What DllGetClassObject and DllCanUnloadNow answer (module/Exports.cpp holds the exports, and
// makes the module's state current around CanUnloadNow).
HRESULT GetClassObject(REFCLSID clsid, REFIID iid, LPVOID* object);
HRESULT CanUnloadNow();
