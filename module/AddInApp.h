// CAddInApp: the DLL's application object; its start-up and shut-down set up and tear down the
// module. It owns what lives as long as the module: the host connection of its add-in objects.
#pragma once

#include <unknwn.h>

#include "addin/HostConnection.h"
#include "afx/WinApp.h"

class CAddInApp final : public CWinApp {
public:
    CAddInApp() : CWinApp(nullptr) {}
    BOOL InitInstance() override;
    int ExitInstance() override;

    // Set by DllMain before the shut-down: the process is ending rather than unloading the DLL.
    void SetProcessTerminating(bool terminating) { m_processTerminating = terminating; }

    HostConnection& Host() { return m_host; }

private:
    HostConnection m_host;
    bool m_processTerminating = false;
};

// The class table's creator of add-in objects: all of them serve the application's one host connection.
HRESULT CreateAddInObject(IUnknown* outer, REFIID iid, void** object);
