/*
 * Implements the environment: it builds one command-bar collection for its category at
 * construction, hands it out through its only property, and can be configured to refuse IDispatch
 * or to answer a null collection.
 */
#include "tools/sehost/environment.h"

namespace sehost {

namespace {

const Member kEnvironmentMembers[] = {
    {kEnvironmentCommandBars, "CommandBars", DISPATCH_PROPERTYGET, 0},
};

}  // namespace

// state is copied, not moved, into the base because the CommandBars constructor needs it too;
// m_categoryId is declared before m_bars, so it is set when passed on.
Environment::Environment(std::shared_ptr<HostState> state, std::string categoryId)
    : DispatchObject("Environment", state, kEnvironmentMembers, ARRAYSIZE(kEnvironmentMembers)),
      m_categoryId(std::move(categoryId)), m_bars(ComPtr<CommandBars>::Attach(new CommandBars(state, m_categoryId)))
{
}

HRESULT STDMETHODCALLTYPE Environment::QueryInterface(REFIID iid, void** object)
{
    // Only an IDispatch request with a non-null out pointer is refused.
    if (object && IsEqualIID(iid, IID_IDispatch) && !State().config.environmentAnswersDispatch) {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    return DispatchObject::QueryInterface(iid, object);
}

HRESULT Environment::Call(const Member& member, const VARIANT*, UINT, VARIANT* result, UINT*, JournalEntry& entry)
{
    if (member.dispid != kEnvironmentCommandBars)
        return DISP_E_MEMBERNOTFOUND;
    result->vt = VT_DISPATCH;
    if (State().config.commandBarsNull) {
        result->pdispVal = nullptr;
        entry.note = "answered null";
        return S_OK;
    }
    m_bars.CopyTo(&result->pdispVal);
    return S_OK;
}

}  // namespace sehost
