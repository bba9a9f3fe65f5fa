/*
 * Implements a connection point that lives inside its container and forwards AddRef and Release
 * there, so it has no count of its own and lasts as long as the container does. Advise and
 * Unadvise are journalled through RecordedCall and honour an injected failure before they check
 * their arguments. Each accepted sink is held by its ISEAddInEvents interface in a map keyed by
 * cookie. Both Unadvise and ReleaseSinks take a sink out of the map before dropping its last
 * reference here.
 */
#include "tools/sehost/addin_events_point.h"

#include <olectl.h>

#include "com/ComObject.h"
#include "tools/sehost/recorded_call.h"

namespace sehost {

namespace {

constexpr long kAdviseSlot = 5;
constexpr long kUnadviseSlot = 6;

}  // namespace

AddInEventsPoint::AddInEventsPoint(std::shared_ptr<HostState> state, IConnectionPointContainer* container)
    : m_state(std::move(state)), m_container(container)
{
}

HRESULT STDMETHODCALLTYPE AddInEventsPoint::QueryInterface(REFIID iid, void** object)
{
    return AnswerQueryInterface<IConnectionPoint>(this, iid, object);
}

ULONG STDMETHODCALLTYPE AddInEventsPoint::AddRef()
{
    // m_container is a plain pointer to the owning object, whose lifetime encloses this point.
    return m_container->AddRef();
}

ULONG STDMETHODCALLTYPE AddInEventsPoint::Release()
{
    return m_container->Release();
}

HRESULT STDMETHODCALLTYPE AddInEventsPoint::GetConnectionInterface(IID* iid)
{
    if (!iid)
        return E_POINTER;
    *iid = IID_ISEAddInEvents;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE AddInEventsPoint::GetConnectionPointContainer(IConnectionPointContainer** container)
{
    if (!container)
        return E_POINTER;
    *container = ComPtr<IConnectionPointContainer>(m_container).Detach();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE AddInEventsPoint::Advise(IUnknown* sink, DWORD* cookie)
{
    RecordedCall call(*m_state, "AddInEvents", "Advise", kAdviseSlot);
    // Only whether a sink was passed is journalled, not its identity.
    call.Argument(VT_UNKNOWN, sink ? "(object)" : "(null)");
    if (HRESULT failure = call.InjectedFailure())
        return call.Return(failure);
    if (!sink || !cookie)
        return call.Return(E_POINTER);
    *cookie = 0;
    ComPtr<ISEAddInEvents> events;
    // A sink that doesn't answer ISEAddInEvents is refused with CONNECT_E_CANNOTCONNECT and
    // nothing is stored.
    if (FAILED(sink->QueryInterface(IID_ISEAddInEvents, reinterpret_cast<void**>(events.ReleaseAndGetAddressOf()))) ||
        !events)
        return call.Return(CONNECT_E_CANNOTCONNECT);
    // Cookies only go up: the first Advise gets 256 (0x100) and the next 257. A cookie freed by
    // Unadvise is never handed out again.
    DWORD given = m_nextCookie++;
    m_sinks.emplace(given, std::move(events));
    *cookie = given;
    call.Note("cookie " + std::to_string(given));
    return call.Return(S_OK);
}

HRESULT STDMETHODCALLTYPE AddInEventsPoint::Unadvise(DWORD cookie)
{
    RecordedCall call(*m_state, "AddInEvents", "Unadvise", kUnadviseSlot);
    call.Argument(VT_UI4, std::to_string(cookie));
    if (HRESULT failure = call.InjectedFailure())
        return call.Return(failure);
    auto found = m_sinks.find(cookie);
    if (found == m_sinks.end())
        return call.Return(CONNECT_E_NOCONNECTION);
    // Out of the table before the release: the sink's destruction must find a consistent point.
    ComPtr<ISEAddInEvents> sink = std::move(found->second);
    m_sinks.erase(found);
    // The result is recorded while the sink is still held, and only then is the sink released.
    HRESULT result = call.Return(S_OK);
    sink.Reset();
    return result;
}

void AddInEventsPoint::ReleaseSinks()
{
    // Out of the table before the releases, as in Unadvise.
    std::map<DWORD, ComPtr<ISEAddInEvents>> sinks;
    // The swap empties m_sinks first, and clear then releases each sink. A sink that calls back
    // while being released finds an empty table.
    sinks.swap(m_sinks);
    sinks.clear();
}

HRESULT STDMETHODCALLTYPE AddInEventsPoint::EnumConnections(IEnumConnections** connections)
{
    // Enumeration isn't supported; the out-parameter is still nulled.
    if (connections)
        *connections = nullptr;
    return E_NOTIMPL;
}

}  // namespace sehost
