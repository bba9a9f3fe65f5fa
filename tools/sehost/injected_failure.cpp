/*
 * Decides whether a configured failure hits a call and what the caller learns beyond the HRESULT:
 * FindInjectedFailure tries the call's three key forms against HostConfig::failures, counting
 * earlier journalled matches for an "@N" occurrence, while FillHostException and SetHostErrorInfo
 * give the host's description only for DISP_E_EXCEPTION.
 */
#include "tools/sehost/injected_failure.h"

#include "com/Bstr.h"
#include "com/ComPtr.h"

namespace sehost {

bool CallMatchesKey(const JournalEntry& entry, const std::string& key)
{
    return key == entry.operation || key == entry.object + "." + entry.operation ||
           key == entry.object + "#" + std::to_string(entry.dispid);
}

bool FindInjectedFailure(const HostState& state, const std::string& object, const std::string& operation, long id,
                         HRESULT& failure)
{
    const auto& failures = state.config.failures;
    // With no failures configured, the journal is not scanned.
    if (failures.empty())
        return false;
    JournalEntry call;
    call.object = object;
    call.operation = operation;
    call.dispid = id;
    // Keys are tried bare, then object-qualified, then by identifier; one whose occurrence does
    // not fit this call lets the next form be tried.
    const std::string keys[] = {operation, object + "." + operation, object + "#" + std::to_string(id)};
    for (const std::string& key : keys) {
        auto found = failures.find(key);
        if (found == failures.end())
            continue;
        if (found->second.occurrence != 0) {
            unsigned earlier = 0;
            for (const JournalEntry& entry : state.journal.Entries())
                earlier += CallMatchesKey(entry, key);
            // The journal also holds earlier failed calls. With {E_FAIL, 3} and two earlier
            // matches, 2 + 1 = 3, so this third call fails; CallJournal::Clear restarts the count.
            if (earlier + 1 != found->second.occurrence)
                continue;
        }
        failure = found->second.result;
        return true;
    }
    return false;
}

void FillHostException(const HostConfig& config, const std::string& object, EXCEPINFO* exception)
{
    if (!exception)
        return;
    *exception = EXCEPINFO{};
    exception->bstrSource = Bstr(("Solid Edge " + object).c_str()).Detach();
    exception->bstrDescription = Bstr(kHostExceptionDescription).Detach();
    exception->scode = config.exceptionCode;
}

void SetHostErrorInfo(HRESULT failure, const std::string& object, REFIID iid)
{
    ComPtr<IErrorInfo> info;
    ComPtr<ICreateErrorInfo> create;
    if (failure == DISP_E_EXCEPTION && SUCCEEDED(CreateErrorInfo(create.ReleaseAndGetAddressOf()))) {
        Bstr source(("Solid Edge " + object).c_str());
        Bstr description(kHostExceptionDescription);
        create->SetGUID(iid);
        create->SetSource(source.Get());
        create->SetDescription(description.Get());
        create.As(IID_IErrorInfo, info);
    }
    // info stays null unless the failure is DISP_E_EXCEPTION and creation succeeded, and a null
    // pointer clears the thread's error information.
    SetErrorInfo(0, info.Get());
}

}  // namespace sehost
