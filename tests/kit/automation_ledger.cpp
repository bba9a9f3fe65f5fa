#include "tests/kit/automation_ledger.h"

#include <set>
#include <vector>

namespace test_kit {

namespace {

AutomationAccounts* Accounts()
{
    return ImportRecorder<AutomationAccounts>::Live();
}

class Locked {
public:
    // Holds the accounts' critical section for its scope, so each change to or read of the sets is
    // not interleaved with another thread's.
    explicit Locked(AutomationAccounts& accounts) : m_accounts(accounts) { EnterCriticalSection(&m_accounts.lock); }
    ~Locked() { LeaveCriticalSection(&m_accounts.lock); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

private:
    AutomationAccounts& m_accounts;
};

FARPROC Real(const char* name)
{
    static HMODULE oleaut = LoadLibraryA("oleaut32.dll");
    return GetProcAddress(oleaut, name);
}

template <class Function>
Function RealFunction(const char* name)
{
    // Casts through void* because the target function pointer type differs from FARPROC's.
    return reinterpret_cast<Function>(reinterpret_cast<void*>(Real(name)));
}

void AddBstr(BSTR text)
{
    AutomationAccounts* accounts = Accounts();
    // A null BSTR is never counted, and inserting an address already in the set leaves a single
    // entry.
    if (text && accounts) {
        Locked locked(*accounts);
        accounts->bstrs.insert(text);
    }
}

void RemoveBstr(BSTR text)
{
    AutomationAccounts* accounts = Accounts();
    if (text && accounts) {
        Locked locked(*accounts);
        // Erasing an address the set lacks does nothing, so frees of strings made outside watched
        // modules are ignored.
        accounts->bstrs.erase(text);
    }
}

// What a VARIANT owns directly that the ledger counts: its BSTR or its array.
void RemoveContents(const VARIANT* value)
{
    AutomationAccounts* accounts = Accounts();
    if (!value || !accounts)
        return;
    if (value->vt == VT_BSTR)
        RemoveBstr(value->bstrVal);
    else if ((value->vt & VT_ARRAY) && !(value->vt & VT_BYREF)) {
        Locked locked(*accounts);
        accounts->arrays.erase(value->parray);
    }
}

void AddArray(SAFEARRAY* array)
{
    AutomationAccounts* accounts = Accounts();
    if (array && accounts) {
        Locked locked(*accounts);
        accounts->arrays.insert(array);
    }
}

void AddContents(const VARIANT* value)
{
    if (value && value->vt == VT_BSTR)
        AddBstr(value->bstrVal);
}

BSTR WINAPI LedgerSysAllocString(const OLECHAR* text)
{
    BSTR made = RealFunction<BSTR(WINAPI*)(const OLECHAR*)>("SysAllocString")(text);
    // Counted after the real call returns; a failed allocation gives null, which AddBstr skips.
    AddBstr(made);
    return made;
}

BSTR WINAPI LedgerSysAllocStringLen(const OLECHAR* text, UINT length)
{
    BSTR made = RealFunction<BSTR(WINAPI*)(const OLECHAR*, UINT)>("SysAllocStringLen")(text, length);
    AddBstr(made);
    return made;
}

BSTR WINAPI LedgerSysAllocStringByteLen(LPCSTR text, UINT length)
{
    BSTR made = RealFunction<BSTR(WINAPI*)(LPCSTR, UINT)>("SysAllocStringByteLen")(text, length);
    AddBstr(made);
    return made;
}

INT WINAPI LedgerSysReAllocString(BSTR* text, const OLECHAR* value)
{
    // The old string is read before the call replaces *text. For example, with *text = A
    // reallocated into B, success erases A and inserts B, while failure (zero) leaves the ledger
    // unchanged.
    BSTR before = text ? *text : nullptr;
    INT done = RealFunction<INT(WINAPI*)(BSTR*, const OLECHAR*)>("SysReAllocString")(text, value);
    if (done) {
        RemoveBstr(before);
        AddBstr(*text);
    }
    return done;
}

INT WINAPI LedgerSysReAllocStringLen(BSTR* text, const OLECHAR* value, UINT length)
{
    BSTR before = text ? *text : nullptr;
    INT done = RealFunction<INT(WINAPI*)(BSTR*, const OLECHAR*, UINT)>("SysReAllocStringLen")(text, value, length);
    if (done) {
        RemoveBstr(before);
        AddBstr(*text);
    }
    return done;
}

void WINAPI LedgerSysFreeString(BSTR text)
{
    // Erased before the real free, so the address is out of the set before its memory can be
    // handed to a new string.
    RemoveBstr(text);
    RealFunction<void(WINAPI*)(BSTR)>("SysFreeString")(text);
}

void WINAPI LedgerVariantInit(VARIANT* value)
{
    RealFunction<void(WINAPI*)(VARIANT*)>("VariantInit")(value);
    AutomationAccounts* accounts = Accounts();
    if (value && accounts) {
        Locked locked(*accounts);
        // The VARIANT is counted by its address, so initialising the same one twice counts it
        // once.
        accounts->variants.insert(value);
    }
}

HRESULT WINAPI LedgerVariantClear(VARIANT* value)
{
    // Contents are erased before VariantClear, which frees them and sets vt to VT_EMPTY, leaving
    // nothing to read afterwards.
    RemoveContents(value);
    HRESULT hr = RealFunction<HRESULT(WINAPI*)(VARIANT*)>("VariantClear")(value);
    AutomationAccounts* accounts = Accounts();
    if (value && accounts) {
        Locked locked(*accounts);
        // The VARIANT itself leaves the ledger whatever hr is.
        accounts->variants.erase(value);
    }
    return hr;
}

HRESULT WINAPI LedgerVariantCopy(VARIANT* target, const VARIANT* source)
{
    // A shallow copy of the target's old fields, kept only to look up the pointers it held; it is
    // an empty VARIANT when target is null.
    VARIANT before = target ? *target : VARIANT{};
    HRESULT hr = RealFunction<HRESULT(WINAPI*)(VARIANT*, const VARIANT*)>("VariantCopy")(target, source);
    // When target equals source the contents are unchanged, so nothing moves.
    if (SUCCEEDED(hr) && target != source) {
        RemoveContents(&before);  // the target was cleared first
        AddContents(target);
    }
    return hr;
}

HRESULT WINAPI LedgerVariantChangeType(VARIANT* target, const VARIANT* source, USHORT flags, VARTYPE type)
{
    // Both snapshots are taken before the call, because converting in place overwrites the source.
    VARIANT targetBefore = target ? *target : VARIANT{};
    VARIANT sourceBefore = source ? *source : VARIANT{};
    HRESULT hr = RealFunction<HRESULT(WINAPI*)(VARIANT*, const VARIANT*, USHORT, VARTYPE)>("VariantChangeType")(
        target, source, flags, type);
    if (SUCCEEDED(hr)) {
        // In place, the source's value is freed; otherwise the target's earlier value is.
        RemoveContents(target == source ? &sourceBefore : &targetBefore);
        if (!(target == source && sourceBefore.vt == type))
            AddContents(target);
    }
    return hr;
}

SAFEARRAY* WINAPI LedgerSafeArrayCreate(VARTYPE type, UINT dimensions, SAFEARRAYBOUND* bounds)
{
    SAFEARRAY* made =
        RealFunction<SAFEARRAY*(WINAPI*)(VARTYPE, UINT, SAFEARRAYBOUND*)>("SafeArrayCreate")(type, dimensions, bounds);
    AddArray(made);
    return made;
}

SAFEARRAY* WINAPI LedgerSafeArrayCreateVector(VARTYPE type, LONG lowerBound, ULONG count)
{
    SAFEARRAY* made =
        RealFunction<SAFEARRAY*(WINAPI*)(VARTYPE, LONG, ULONG)>("SafeArrayCreateVector")(type, lowerBound, count);
    AddArray(made);
    return made;
}

HRESULT WINAPI LedgerSafeArrayDestroy(SAFEARRAY* array)
{
    HRESULT hr = RealFunction<HRESULT(WINAPI*)(SAFEARRAY*)>("SafeArrayDestroy")(array);
    AutomationAccounts* accounts = Accounts();
    // A failed destroy, such as of a locked array, leaves the array counted.
    if (SUCCEEDED(hr) && array && accounts) {
        Locked locked(*accounts);
        accounts->arrays.erase(array);
    }
    return hr;
}

std::vector<ImportHook> AutomationHooks()
{
    return {
        {"oleaut32.dll", "SysAllocString", reinterpret_cast<void*>(&LedgerSysAllocString)},
        {"oleaut32.dll", "SysAllocStringLen", reinterpret_cast<void*>(&LedgerSysAllocStringLen)},
        {"oleaut32.dll", "SysAllocStringByteLen", reinterpret_cast<void*>(&LedgerSysAllocStringByteLen)},
        {"oleaut32.dll", "SysReAllocString", reinterpret_cast<void*>(&LedgerSysReAllocString)},
        {"oleaut32.dll", "SysReAllocStringLen", reinterpret_cast<void*>(&LedgerSysReAllocStringLen)},
        {"oleaut32.dll", "SysFreeString", reinterpret_cast<void*>(&LedgerSysFreeString)},
        {"oleaut32.dll", "VariantInit", reinterpret_cast<void*>(&LedgerVariantInit)},
        {"oleaut32.dll", "VariantClear", reinterpret_cast<void*>(&LedgerVariantClear)},
        {"oleaut32.dll", "VariantCopy", reinterpret_cast<void*>(&LedgerVariantCopy)},
        {"oleaut32.dll", "VariantChangeType", reinterpret_cast<void*>(&LedgerVariantChangeType)},
        {"oleaut32.dll", "SafeArrayCreate", reinterpret_cast<void*>(&LedgerSafeArrayCreate)},
        {"oleaut32.dll", "SafeArrayCreateVector", reinterpret_cast<void*>(&LedgerSafeArrayCreateVector)},
        {"oleaut32.dll", "SafeArrayDestroy", reinterpret_cast<void*>(&LedgerSafeArrayDestroy)},
    };
}

std::string BstrText(BSTR text)
{
    char narrow[64] = "";
    // At most 63 bytes are written, so the last byte keeps the initializer's zero; the text is in
    // the system's ANSI code page.
    WideCharToMultiByte(CP_ACP, 0, text, -1, narrow, sizeof narrow - 1, nullptr, nullptr);
    return narrow;
}

}  // namespace

AutomationAccounts::AutomationAccounts()
{
    // The lock exists from construction, before any hook can reach the accounts.
    InitializeCriticalSection(&lock);
}

AutomationAccounts::~AutomationAccounts()
{
    DeleteCriticalSection(&lock);
}

// The recorder's log is created here; no module is hooked until Watch.
AutomationLedger::AutomationLedger() : m_recorder(AutomationHooks()) {}

bool AutomationLedger::Watch(HMODULE module)
{
    // Each call hooks one more module into the same accounts.
    return m_recorder.Install(module);
}

std::size_t AutomationLedger::LiveBstrs() const
{
    Locked locked(m_recorder.log());
    return m_recorder.log().bstrs.size();
}

std::size_t AutomationLedger::LiveVariants() const
{
    Locked locked(m_recorder.log());
    return m_recorder.log().variants.size();
}

std::size_t AutomationLedger::LiveSafeArrays() const
{
    Locked locked(m_recorder.log());
    return m_recorder.log().arrays.size();
}

std::string AutomationLedger::Report() const
{
    const AutomationAccounts& accounts = m_recorder.log();
    // One lock covers every read below, so the counts and the listed strings all come from the
    // same moment.
    Locked locked(m_recorder.log());
    std::string text = std::to_string(accounts.bstrs.size()) + " BSTRs";
    if (!accounts.bstrs.empty()) {
        text += " (";
        for (BSTR live : accounts.bstrs)
            text += (live == *accounts.bstrs.begin() ? "\"" : ", \"") + BstrText(live) + "\"";
        text += ")";
    }
    text += ", " + std::to_string(accounts.variants.size()) + " VARIANTs, " + std::to_string(accounts.arrays.size()) +
            " SAFEARRAYs";
    return text;
}

}  // namespace test_kit
