/*
 * Implements the add-in event source: a connection point container whose single embedded
 * AddInEventsPoint serves ISEAddInEvents. FindPoint is shared with AddInObject, so each container
 * journals the lookup under its own object name and both hand out this same point.
 */
#include "tools/sehost/addin_event_source.h"

#include <olectl.h>

#include "tools/sehost/recorded_call.h"

namespace sehost {

namespace {

constexpr long kFindConnectionPointSlot = 4;

}  // namespace

// The point is given this object as its container, so every reference taken on the point counts on
// this object.
AddInEventSource::AddInEventSource(std::shared_ptr<HostState> state) : m_state(state), m_point(state, this) {}

HRESULT AddInEventSource::FindPoint(const char* objectName, REFIID iid, IConnectionPoint** point)
{
    RecordedCall call(*m_state, objectName, "FindConnectionPoint", kFindConnectionPointSlot);
    call.Argument(VT_CLSID, GuidText(iid));
    // The output is cleared before anything else, so every failing path leaves it null. The
    // injected failure is checked before the pointer, so a test can force any result even with a
    // null out-parameter.
    if (point)
        *point = nullptr;
    if (HRESULT failure = call.InjectedFailure())
        return call.Return(failure);
    if (!point)
        return call.Return(E_POINTER);
    if (!IsEqualIID(iid, IID_ISEAddInEvents))
        return call.Return(CONNECT_E_NOCONNECTION);
    *point = ComPtr<IConnectionPoint>(&m_point).Detach();
    return call.Return(S_OK);
}

HRESULT STDMETHODCALLTYPE AddInEventSource::EnumConnectionPoints(IEnumConnectionPoints** points)
{
    if (points)
        *points = nullptr;
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE AddInEventSource::FindConnectionPoint(REFIID iid, IConnectionPoint** point)
{
    return FindPoint("EventSource", iid, point);
}

}  // namespace sehost
