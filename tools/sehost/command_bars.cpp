/*
 * Implements the CommandBars collection of one environment. Item answers a bar only if
 * AddCommandBarButton has recorded that environment and bar name in HostState. Each CommandBar is
 * created on first request and cached by name, so later requests return the same object.
 */
#include "tools/sehost/command_bars.h"

#include "com/Bstr.h"

namespace sehost {

namespace {

const Member kCommandBarsMembers[] = {
    {kCommandBarsItem, "Item", DISPATCH_METHOD, 1},
};

}  // namespace

CommandBars::CommandBars(std::shared_ptr<HostState> state, std::string environment)
    : DispatchObject("CommandBars", std::move(state), kCommandBarsMembers, ARRAYSIZE(kCommandBarsMembers)),
      m_environment(std::move(environment))
{
}

CommandBar* CommandBars::Bar(const std::string& name) const
{
    auto found = m_bars.find(name);
    return found == m_bars.end() ? nullptr : found->second.Get();
}

HRESULT CommandBars::Call(const Member& member, const VARIANT* arguments, UINT, VARIANT* result, UINT* argumentError,
                          JournalEntry& entry)
{
    if (member.dispid != kCommandBarsItem)
        return DISP_E_MEMBERNOTFOUND;
    return Item(arguments[0], result, argumentError, entry);
}

HRESULT CommandBars::Item(const VARIANT& name, VARIANT* result, UINT* argumentError, JournalEntry& entry)
{
    // Only BSTR names are accepted; argumentError 0 points at the single argument.
    if (name.vt != VT_BSTR) {
        *argumentError = 0;
        return DISP_E_TYPEMISMATCH;
    }
    std::string barName = BstrToAnsi(name.bstrVal).GetString();
    const HostConfig& config = State().config;
    // The result is set to a null VT_DISPATCH before the checks, so both the unknown-bar answer
    // and the null answer leave it that way.
    result->vt = VT_DISPATCH;
    result->pdispVal = nullptr;
    if (!State().commandBars.count({m_environment, barName})) {
        entry.note = "no such bar";
        // The configured result is returned as is; if it is S_OK the caller gets success with a
        // null bar.
        return config.unknownCommandBarResult;
    }
    if (config.commandBarNull) {
        entry.note = "answered null";
        return S_OK;
    }
    // operator[] inserts an empty entry on first request; the cache keeps the host's reference and
    // CopyTo adds the caller's.
    ComPtr<CommandBar>& bar = m_bars[barName];
    if (!bar)
        bar = ComPtr<CommandBar>::Attach(new CommandBar(SharedState(), barName));
    bar.CopyTo(&result->pdispVal);
    return S_OK;
}

}  // namespace sehost
