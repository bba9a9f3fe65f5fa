// CPELORINAddInEvents: the sink through which the host reports the user's commands.
#pragma once

#include <ocidl.h>

#include "addin/HostConnection.h"
#include "com/ComObject.h"
#include "framewrk.h"
#include "com/ModuleLock.h"

class CPELORINAddInEvents final : public ComObject<module::ScopedLock, ISEAddInEvents> {
public:
    // The commands run with the application object that `host` holds when they are chosen; the
    // module keeps `host` for longer than any sink (each sink holds a module lock).
    explicit CPELORINAddInEvents(const HostConnection& host) : m_host(host) {}

    // ISEAddInEvents
    HRESULT STDMETHODCALLTYPE OnCommand(long commandId) override;
    HRESULT STDMETHODCALLTYPE OnCommandHelp(__int3264 frameWindow, long helpCommandId, long commandId) override;
    HRESULT STDMETHODCALLTYPE OnCommandUpdateUI(long commandId, long* commandFlags, BSTR* menuItemText,
                                                long* bitmapId) override;

    // Advises this sink on the ISEAddInEvents connection point of `container`, keeping the cookie;
    // the HRESULT of the first call that failed, or Advise's.
    HRESULT AdviseOn(IUnknown& container) noexcept;
    // Ends that advice through the connection point of `container` with the kept cookie.
    HRESULT UnadviseFrom(IUnknown& container) noexcept;

private:
    ~CPELORINAddInEvents() override = default;

    const HostConnection& m_host;
    DWORD m_cookie = 0;  // from the host's connection point
};
