/*
 * Implements the add-in object the host creates, standalone or aggregated. Unaggregated, it counts
 * its own references. Aggregated, its IUnknown methods forward to the outer object, and an
 * AggregatedSEAddin wrapper owns it and serves as the non-delegating IUnknown. OnConnection builds
 * a Commands object that advises the event sink, and OnDisconnection or a repeated connection
 * drops it. OnConnectToEnvironment places the commands through the AddIn object kept in the shared
 * host connection.
 */
#include "addin/SEAddin.h"

#include <new>

#include "addin/EnvironmentSetup.h"
#include "com/EntryGuard.h"
#include "product/EntryReports.h"
#include "com/ComObject.h"

namespace {

constexpr ULONG kSetConnected = 1;

// The contained add-in object holds the module lock for the aggregate.
struct LockOfTheContainedObject {};

// The non-delegating IUnknown of an aggregated add-in object; it owns the contained object.
class AggregatedSEAddin final : public ComObject<LockOfTheContainedObject, IUnknown> {
public:
    AggregatedSEAddin(HostConnection& host, IUnknown* outer) : m_inner(host, outer) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        // Every interface but IUnknown is answered by the contained object, which counts through
        // the outer object; IUnknown, and a null out pointer, are left to the base class.
        if (object && iid != IID_IUnknown) {
            *object = nullptr;
            return m_inner.InternalQueryInterface(iid, object);
        }
        return ComObject::QueryInterface(iid, object);
    }

private:
    ~AggregatedSEAddin() override = default;

    SEAddin m_inner;
};

}  // namespace

HRESULT SEAddin::InternalQueryInterface(REFIID iid, void** object)
{
    return AnswerQueryInterface<ISolidEdgeAddIn, ISupportErrorInfo>(this, iid, object);
}

HRESULT STDMETHODCALLTYPE SEAddin::QueryInterface(REFIID iid, void** object)
{
    if (!m_outer)
        return InternalQueryInterface(iid, object);
    // Aggregated, the outer object answers first; the object's own interfaces are tried only after
    // it fails.
    HRESULT hr = m_outer->QueryInterface(iid, object);
    if (FAILED(hr) && m_outer != static_cast<IUnknown*>(static_cast<ISolidEdgeAddIn*>(this)))
        hr = InternalQueryInterface(iid, object);
    return hr;
}

ULONG STDMETHODCALLTYPE SEAddin::AddRef()
{
    return m_outer ? m_outer->AddRef() : ++m_refs;
}

ULONG STDMETHODCALLTYPE SEAddin::Release()
{
    if (m_outer)
        return m_outer->Release();
    ULONG refs = --m_refs;
    if (refs == 0)
        delete this;
    return refs;
}

HRESULT STDMETHODCALLTYPE SEAddin::OnConnection(IDispatch* application, long, ISEAddIn* addInInstance)
{
    return GuardEntry(CurrentModule::AddIn, ReportToHost(), [&] {
        // Connected again without a disconnection: the earlier sink must leave the host's
        // connection point first, or it would hold a module lock there for ever.
        DropCommands();
        m_commands = ComPtr<Commands>(new Commands(m_host));
        m_host.SetApplication(application);
        // Advise's success code is kept, to be returned after the connected flag is set on the
        // AddIn object.
        HRESULT advised = m_commands->ConnectAddInEvents(addInInstance);
        m_host.RequireAddIn().SetConnectedFlag(kSetConnected);
        return advised;
    });
}

HRESULT STDMETHODCALLTYPE SEAddin::OnConnectToEnvironment(BSTR environmentCatId, IDispatch* environment,
                                                          VARIANT_BOOL firstTime)
{
    // The caller's module state stays current; ConnectToEnvironment switches to the add-in's only
    // to read its resources.
    return GuardEntry(CurrentModule::Caller, ReportToHost(), [&] {
        ConnectToEnvironment(m_host.RequireAddIn(), environmentCatId, environment, firstTime);
        return S_OK;
    });
}

HRESULT STDMETHODCALLTYPE SEAddin::OnDisconnection(long)
{
    return GuardEntry(CurrentModule::AddIn, ReportToHost(), [&] {
        DropCommands();
        return S_OK;
    });
}

void SEAddin::DropCommands() noexcept
{
    if (!m_commands)
        return;
    // Its result is ignored: the command object goes whatever the host answers.
    m_commands->DisconnectAddInEvents();
    m_commands.Reset();
}

HRESULT STDMETHODCALLTYPE SEAddin::InterfaceSupportsErrorInfo(REFIID iid)
{
    return iid == IID_ISEAddIn ? S_OK : S_FALSE;
}

HRESULT CreateSEAddin(HostConnection& host, IUnknown* outer, REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    IUnknown* created;
    if (outer)
        created = new (std::nothrow) AggregatedSEAddin(host, outer);
    else
        created = static_cast<ISolidEdgeAddIn*>(new (std::nothrow) SEAddin(host));
    // The nothrow new gives null instead of throwing, so a lack of memory becomes E_OUTOFMEMORY.
    if (!created)
        return E_OUTOFMEMORY;
    // Count 0 → 1 → 0 around a failing query destroys the object again (and gives back its lock).
    ComPtr<IUnknown> owner(created);
    // For an aggregate this queries the wrapper, which hands the outer object its non-delegating
    // IUnknown.
    return owner->QueryInterface(iid, object);
}
