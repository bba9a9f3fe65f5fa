// SEAddin: the add-in object the host creates and connects.
#pragma once

#include "addin/Commands.h"
#include "addin/HostConnection.h"
#include "com/ComPtr.h"
#include "framewrk.h"
#include "com/ModuleLock.h"

class SEAddin final : public ISolidEdgeAddIn, public ISupportErrorInfo {
public:
    // `host` is the module's one host connection, which outlives every add-in object; `outer` is
    // the controlling object when aggregated, else null.
    explicit SEAddin(HostConnection& host, IUnknown* outer = nullptr) : m_outer(outer), m_host(host) {}
    SEAddin(const SEAddin&) = delete;
    SEAddin& operator=(const SEAddin&) = delete;
    // Releases the command object of a connection still open, without disconnecting it: the sink
    // stays advised until the host lets go of it.
    ~SEAddin() = default;

    // IUnknown: delegates to the outer object when aggregated.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // The add-in's own interfaces, AddRef'ed through its IUnknown.
    HRESULT InternalQueryInterface(REFIID iid, void** object);

    // ISolidEdgeAddIn
    HRESULT STDMETHODCALLTYPE OnConnection(IDispatch* application, long connectMode, ISEAddIn* addInInstance) override;
    HRESULT STDMETHODCALLTYPE OnConnectToEnvironment(BSTR environmentCatId, IDispatch* environment,
                                                     VARIANT_BOOL firstTime) override;
    HRESULT STDMETHODCALLTYPE OnDisconnection(long disconnectMode) override;

    // ISupportErrorInfo: S_OK for the host's ISEAddIn alone, as the host expects; S_FALSE for
    // every other IID, this object's own interfaces included (their failures carry no error
    // information, see ReportToHost).
    HRESULT STDMETHODCALLTYPE InterfaceSupportsErrorInfo(REFIID iid) override;

private:
    // Unadvises the sink (failures ignored) and releases the command object, if there is one.
    void DropCommands() noexcept;

    module::ScopedLock m_lock;  // given back last, after the command object
    IUnknown* m_outer;
    ULONG m_refs = 0;
    HostConnection& m_host;
    ComPtr<Commands> m_commands;
};

// Creates an add-in object serving `host` (aggregated when `outer` is given) and queries it for `iid`.
HRESULT CreateSEAddin(HostConnection& host, IUnknown* outer, REFIID iid, void** object);
