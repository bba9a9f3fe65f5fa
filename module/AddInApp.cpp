/*
 * Holds the DLL's application object and its entry points. DllMain brings MFC's DLL state up and
 * down, InitInstance sets up the class table, and ExitInstance tears it down before releasing the
 * host connection.
 */
#include "module/AddInApp.h"

#include "addin/SEAddin.h"
#include "module/ClassTable.h"

namespace {
CAddInApp theApp;
}  // namespace

BOOL CAddInApp::InitInstance()
{
    InitializeClassTable();
    return CWinApp::InitInstance();
}

int CAddInApp::ExitInstance()
{
    TerminateClassTable();
    m_host.ReleaseAtUnload(m_processTerminating);
    return CWinApp::ExitInstance();
}

HRESULT CreateAddInObject(IUnknown* outer, REFIID iid, void** object)
{
    return CreateSEAddin(theApp.Host(), outer, iid, object);
}

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    if (reason == DLL_PROCESS_ATTACH) {
        DisableThreadLibraryCalls(instance);
        if (!AfxDllProcessAttach(instance)) {
            AfxDllProcessDetach();
            return FALSE;
        }
    } else if (reason == DLL_PROCESS_DETACH) {
        // A non-null reserved value at detach means the process is ending. It is recorded before
        // AfxDllProcessDetach so the shut-down can see it.
        theApp.SetProcessTerminating(reserved != nullptr);
        AfxDllProcessDetach();
    }
    return TRUE;
}
