/*
 * Gives the host's automation objects a shared Invoke: it fills a journal entry with the object,
 * the member's name, the flags and the arguments in call order, lets Dispatch decide the result,
 * and records the entry with that HRESULT afterwards, so the journal never holds the call in
 * progress. Dispatch checks the injected failure, the interface, the member and its flags, then
 * the named and positional argument counts, in that order, before the derived class's Call runs.
 */
#include "tools/sehost/dispatch_object.h"

#include <exception>
#include <new>
#include <vector>

#include "com/Bstr.h"
#include "com/ComError.h"
#include "tools/sehost/injected_failure.h"

namespace sehost {

DispatchObject::DispatchObject(const char* objectName, std::shared_ptr<HostState> state, const Member* members,
                               UINT memberCount)
    : m_objectName(objectName), m_state(std::move(state)), m_members(members), m_memberCount(memberCount)
{
}

HRESULT STDMETHODCALLTYPE DispatchObject::GetTypeInfoCount(UINT* count)
{
    if (!count)
        return E_POINTER;
    *count = 0;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE DispatchObject::GetTypeInfo(UINT, LCID, ITypeInfo** info)
{
    if (info)
        *info = nullptr;
    return DISP_E_BADINDEX;
}

HRESULT STDMETHODCALLTYPE DispatchObject::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*)
{
    // Callers bind by identifier, as the real host's clients do with its type library.
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE DispatchObject::Invoke(DISPID dispid, REFIID iid, LCID, WORD flags, DISPPARAMS* params,
                                                 VARIANT* result, EXCEPINFO* exception, UINT* argumentError)
{
    JournalEntry entry;
    entry.object = m_objectName;
    const Member* member = FindMember(dispid);
    // An identifier with no member is journalled under "#" and its number, e.g. "#99", which an
    // injected-failure key can also name.
    entry.operation = member ? member->name : "#" + std::to_string(dispid);
    entry.dispid = dispid;
    entry.flags = flags;
    if (params) {
        entry.argumentCount = params->cArgs;
        // rgvarg holds the arguments last-first, so counting down from cArgs yields call order; a
        // null rgvarg leaves only the count recorded.
        for (UINT i = params->cArgs; params->rgvarg && i-- > 0;) {
            entry.argumentTypes.push_back(params->rgvarg[i].vt);
            entry.arguments.push_back(VariantText(params->rgvarg[i]));
        }
    }
    HRESULT hr = Dispatch(dispid, iid, flags, params, result, exception, argumentError, entry);
    entry.result = hr;
    m_state->journal.Record(std::move(entry));
    return hr;
}

HRESULT DispatchObject::Dispatch(DISPID dispid, REFIID iid, WORD flags, const DISPPARAMS* params, VARIANT* result,
                                 EXCEPINFO* exception, UINT* argumentError, JournalEntry& entry)
{
    HRESULT failure = S_OK;
    // Injected failures are checked first, so they also reach unknown identifiers and calls whose
    // arguments would be rejected.
    if (InjectedFailure(entry, failure)) {
        if (failure == DISP_E_EXCEPTION)
            FillHostException(m_state->config, entry.object, exception);
        return failure;
    }
    if (!IsEqualIID(iid, IID_NULL))
        return DISP_E_UNKNOWNINTERFACE;
    const Member* member = FindMember(dispid);
    // The flags test is a bitwise AND, so a caller passing DISPATCH_METHOD | DISPATCH_PROPERTYGET
    // reaches either kind of member.
    if (!member || !(flags & member->kind))
        return DISP_E_MEMBERNOTFOUND;
    if (!params || (params->cArgs > 0 && !params->rgvarg))
        return E_INVALIDARG;

    UINT positional = params->cArgs;
    if (member->kind == DISPATCH_PROPERTYPUT) {
        // A put's value is the one named argument DISPID_PROPERTYPUT, at rgvarg[0].
        if (params->cNamedArgs != 1 || !params->rgdispidNamedArgs || params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)
            return DISP_E_PARAMNOTOPTIONAL;
        if (positional == 0)
            return DISP_E_BADPARAMCOUNT;
        --positional;
    } else if (params->cNamedArgs != 0) {
        return DISP_E_NONAMEDARGS;
    }
    if (positional != member->argumentCount)
        return DISP_E_BADPARAMCOUNT;

    std::vector<VARIANT> arguments;  // borrowed copies, in call order
    for (UINT i = params->cArgs; i-- > 0;)
        arguments.push_back(params->rgvarg[i]);
    Variant ignored;
    // When the caller wants no result, the answer goes into a local Variant, which keeps the
    // promise that Call's result is never null.
    VARIANT* answer = result ? result : ignored.Get();
    VariantInit(answer);
    UINT position = 0;
    HRESULT hr;
    // No exception may leave a COM method: a ComError becomes its own HRESULT, an allocation
    // failure E_OUTOFMEMORY, anything else E_UNEXPECTED.
    try {
        hr = Call(*member, arguments.data(), static_cast<UINT>(arguments.size()), answer, &position, entry);
    } catch (const ComError& error) {
        hr = error.Result();
    } catch (const std::bad_alloc&) {
        hr = E_OUTOFMEMORY;
    } catch (...) {
        hr = E_UNEXPECTED;
    }
    // Call reports a position in call order while the caller expects an rgvarg index, which runs
    // the other way: with cArgs 3, position 0 becomes index 2.
    if (hr == DISP_E_TYPEMISMATCH && argumentError)
        *argumentError = params->cArgs - 1 - position;
    return hr;
}

const Member* DispatchObject::FindMember(DISPID dispid) const noexcept
{
    // A linear scan; the first entry with the identifier wins, and null means no such member.
    for (UINT i = 0; i < m_memberCount; ++i)
        if (m_members[i].dispid == dispid)
            return &m_members[i];
    return nullptr;
}

bool DispatchObject::InjectedFailure(const JournalEntry& entry, HRESULT& failure) const
{
    return FindInjectedFailure(*m_state, entry.object, entry.operation, entry.dispid, failure);
}

}  // namespace sehost
