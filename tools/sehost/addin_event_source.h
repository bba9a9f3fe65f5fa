// The object the AddIn object hands out as its add-in event source: a connection point
// container with one connection point, for ISEAddInEvents.
#pragma once

#include <ocidl.h>

#include <memory>

#include "tools/sehost/addin_events_point.h"
#include "tools/sehost/counted_object.h"
#include "tools/sehost/host_state.h"

namespace sehost {

class AddInEventSource final : public CountedObject<IConnectionPointContainer> {
public:
    // Starts with one reference, owned by the creator.
    explicit AddInEventSource(std::shared_ptr<HostState> state);
    AddInEventsPoint& Point() noexcept { return m_point; }
    const AddInEventsPoint& Point() const noexcept { return m_point; }

    // FindConnectionPoint, journalled under `objectName`: the AddIn object finds this same point.
    HRESULT FindPoint(const char* objectName, REFIID iid, IConnectionPoint** point);

    HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints** points) override;
    HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID iid, IConnectionPoint** point) override;

private:
    ~AddInEventSource() override = default;

    std::shared_ptr<HostState> m_state;
    AddInEventsPoint m_point;
};

}  // namespace sehost
