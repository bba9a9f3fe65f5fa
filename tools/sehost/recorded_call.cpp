/*
 * Builds the journal entry for one host call and records it. The constructor fills in the object,
 * the operation and the slot, each Argument adds one typed argument, and InjectedFailure looks up
 * any configured failure in the shared host state. Return records the entry, so a call that never
 * reaches Return leaves nothing in the journal.
 */
#include "tools/sehost/recorded_call.h"

#include <cstdio>

#include "tools/sehost/injected_failure.h"

namespace sehost {

RecordedCall::RecordedCall(HostState& state, const char* object, const char* operation, long slot) : m_state(state)
{
    m_entry.object = object;
    m_entry.operation = operation;
    m_entry.dispid = slot;
}

void RecordedCall::Argument(VARTYPE type, std::string text)
{
    ++m_entry.argumentCount;
    m_entry.argumentTypes.push_back(type);
    m_entry.arguments.push_back(std::move(text));
}

HRESULT RecordedCall::InjectedFailure() const
{
    HRESULT failure = S_OK;
    // When no failure matches, `failure` keeps S_OK and no error information is set.
    if (FindInjectedFailure(m_state, m_entry.object, m_entry.operation, m_entry.dispid, failure))
        SetHostErrorInfo(failure, m_entry.object, GUID_NULL);
    return failure;
}

HRESULT RecordedCall::Return(HRESULT result)
{
    m_entry.result = result;
    m_state.journal.Record(m_entry);
    return result;
}

std::string HandleText(ULONG_PTR value)
{
    char text[32];
    // Example: a value of 255 gives "0x" followed by "FF".
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
    return text;
}

std::string GuidText(REFGUID id)
{
    wchar_t wide[40] = L"";
    // The GUID in braces is 38 characters plus the terminator, so 40 characters leaves room.
    StringFromGUID2(id, wide, 40);
    char text[40] = "";
    WideCharToMultiByte(CP_ACP, 0, wide, -1, text, sizeof text, nullptr, nullptr);
    return text;
}

}  // namespace sehost
