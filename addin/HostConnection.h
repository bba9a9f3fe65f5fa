// HostConnection: the host's application and AddIn objects as the last connection gave them. The
// module keeps one for all its add-in objects, so the references stay from a connection to the
// next one, whichever add-in object it comes to, or to the module's unload.
#pragma once

#include "com/ComPtr.h"
#include "framewrk.h"

class HostConnection {
public:
    HostConnection() = default;
    HostConnection(const HostConnection&) = delete;
    HostConnection& operator=(const HostConnection&) = delete;

    // Releases both references, the application first: a new connection begins.
    void Clear() noexcept;

    // Keep the object's IDispatch or ISEAddIn in place of the one held. A null object, or one that
    // answers E_NOINTERFACE, leaves none; any other failing query raises ComError.
    void SetApplication(IDispatch* application);
    void SetAddIn(ISEAddIn* addIn);

    // A counted reference of the caller's own; null without an application object.
    ComPtr<IDispatch> Application() const { return m_application; }
    ISEAddIn* AddIn() const noexcept { return m_addIn.Get(); }
    // The AddIn object, which the caller needs: raises ComError(E_POINTER) without one.
    ISEAddIn& RequireAddIn() const;

    // At module unload: the AddIn object first, then the application. When the process is ending
    // the references are abandoned instead, as their objects may be gone already.
    void ReleaseAtUnload(bool processTerminating) noexcept;

private:
    ComPtr<IDispatch> m_application;
    ComPtr<ISEAddIn> m_addIn;
};
