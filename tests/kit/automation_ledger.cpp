#include "tests/kit/automation_ledger.h"

#include <oleauto.h>

#include <cstdio>
#include <cstdlib>
#include <set>

#include "tests/kit/import_hook.h"

namespace wintest {

namespace {

// What the watched modules hold; the replacements below have no context argument.
struct Accounts {
    CRITICAL_SECTION lock;
    std::set<BSTR> bstrs;
    std::set<VARIANT*> variants;
    std::set<SAFEARRAY*> arrays;
};
Accounts* g_accounts = nullptr;

class Locked {
public:
    Locked() { EnterCriticalSection(&g_accounts->lock); }
    ~Locked() { LeaveCriticalSection(&g_accounts->lock); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
};

FARPROC Real(const char* name)
{
    static HMODULE oleaut = LoadLibraryA("oleaut32.dll");
    return GetProcAddress(oleaut, name);
}

template <class Function>
Function RealFunction(const char* name)
{
    return reinterpret_cast<Function>(reinterpret_cast<void*>(Real(name)));
}

void AddBstr(BSTR text)
{
    if (text && g_accounts) {
        Locked locked;
        g_accounts->bstrs.insert(text);
    }
}

void RemoveBstr(BSTR text)
{
    if (text && g_accounts) {
        Locked locked;
        g_accounts->bstrs.erase(text);
    }
}

// What a VARIANT owns directly that the ledger counts: its BSTR or its array.
void RemoveContents(const VARIANT* value)
{
    if (!value || !g_accounts)
        return;
    if (value->vt == VT_BSTR)
        RemoveBstr(value->bstrVal);
    else if ((value->vt & VT_ARRAY) && !(value->vt & VT_BYREF)) {
        Locked locked;
        g_accounts->arrays.erase(value->parray);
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
    RemoveBstr(text);
    RealFunction<void(WINAPI*)(BSTR)>("SysFreeString")(text);
}

void WINAPI LedgerVariantInit(VARIANT* value)
{
    RealFunction<void(WINAPI*)(VARIANT*)>("VariantInit")(value);
    if (value && g_accounts) {
        Locked locked;
        g_accounts->variants.insert(value);
    }
}

HRESULT WINAPI LedgerVariantClear(VARIANT* value)
{
    RemoveContents(value);
    HRESULT hr = RealFunction<HRESULT(WINAPI*)(VARIANT*)>("VariantClear")(value);
    if (value && g_accounts) {
        Locked locked;
        g_accounts->variants.erase(value);
    }
    return hr;
}

HRESULT WINAPI LedgerVariantCopy(VARIANT* target, const VARIANT* source)
{
    VARIANT before = target ? *target : VARIANT{};
    HRESULT hr = RealFunction<HRESULT(WINAPI*)(VARIANT*, const VARIANT*)>("VariantCopy")(target, source);
    if (SUCCEEDED(hr) && target != source) {
        RemoveContents(&before);  // the target was cleared first
        AddContents(target);
    }
    return hr;
}

HRESULT WINAPI LedgerVariantChangeType(VARIANT* target, const VARIANT* source, USHORT flags, VARTYPE type)
{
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
    if (made && g_accounts) {
        Locked locked;
        g_accounts->arrays.insert(made);
    }
    return made;
}

SAFEARRAY* WINAPI LedgerSafeArrayCreateVector(VARTYPE type, LONG lowerBound, ULONG count)
{
    SAFEARRAY* made =
        RealFunction<SAFEARRAY*(WINAPI*)(VARTYPE, LONG, ULONG)>("SafeArrayCreateVector")(type, lowerBound, count);
    if (made && g_accounts) {
        Locked locked;
        g_accounts->arrays.insert(made);
    }
    return made;
}

HRESULT WINAPI LedgerSafeArrayDestroy(SAFEARRAY* array)
{
    HRESULT hr = RealFunction<HRESULT(WINAPI*)(SAFEARRAY*)>("SafeArrayDestroy")(array);
    if (SUCCEEDED(hr) && array && g_accounts) {
        Locked locked;
        g_accounts->arrays.erase(array);
    }
    return hr;
}

struct Replacement {
    const char* name;
    void* function;
};

const Replacement kReplacements[] = {
    {"SysAllocString", reinterpret_cast<void*>(&LedgerSysAllocString)},
    {"SysAllocStringLen", reinterpret_cast<void*>(&LedgerSysAllocStringLen)},
    {"SysAllocStringByteLen", reinterpret_cast<void*>(&LedgerSysAllocStringByteLen)},
    {"SysReAllocString", reinterpret_cast<void*>(&LedgerSysReAllocString)},
    {"SysReAllocStringLen", reinterpret_cast<void*>(&LedgerSysReAllocStringLen)},
    {"SysFreeString", reinterpret_cast<void*>(&LedgerSysFreeString)},
    {"VariantInit", reinterpret_cast<void*>(&LedgerVariantInit)},
    {"VariantClear", reinterpret_cast<void*>(&LedgerVariantClear)},
    {"VariantCopy", reinterpret_cast<void*>(&LedgerVariantCopy)},
    {"VariantChangeType", reinterpret_cast<void*>(&LedgerVariantChangeType)},
    {"SafeArrayCreate", reinterpret_cast<void*>(&LedgerSafeArrayCreate)},
    {"SafeArrayCreateVector", reinterpret_cast<void*>(&LedgerSafeArrayCreateVector)},
    {"SafeArrayDestroy", reinterpret_cast<void*>(&LedgerSafeArrayDestroy)},
};

bool StillLoaded(HMODULE module)
{
    HMODULE found = nullptr;
    return GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                              reinterpret_cast<LPCWSTR>(module), &found) &&
           found == module;
}

std::string BstrText(BSTR text)
{
    char narrow[64] = "";
    WideCharToMultiByte(CP_ACP, 0, text, -1, narrow, sizeof narrow - 1, nullptr, nullptr);
    return narrow;
}

}  // namespace

AutomationLedger::AutomationLedger()
{
    if (g_accounts) {
        std::fprintf(stderr, "automation ledger: only one may exist at a time\n");
        std::abort();
    }
    g_accounts = new Accounts();
    InitializeCriticalSection(&g_accounts->lock);
}

AutomationLedger::~AutomationLedger()
{
    // The replacements forward to the system's functions, so putting those back is always right,
    // even into a module loaded anew at the same address.
    for (HMODULE module : m_watched)
        if (StillLoaded(module))
            for (const Replacement& replacement : kReplacements)
                InterceptImport(module, "oleaut32.dll", replacement.name,
                                reinterpret_cast<void*>(Real(replacement.name)));
    DeleteCriticalSection(&g_accounts->lock);
    delete g_accounts;
    g_accounts = nullptr;
}

bool AutomationLedger::Watch(HMODULE module)
{
    bool any = false;
    for (const Replacement& replacement : kReplacements)
        any = InterceptImport(module, "oleaut32.dll", replacement.name, replacement.function) != nullptr || any;
    if (any)
        m_watched.push_back(module);
    return any;
}

std::size_t AutomationLedger::LiveBstrs() const
{
    Locked locked;
    return g_accounts->bstrs.size();
}

std::size_t AutomationLedger::LiveVariants() const
{
    Locked locked;
    return g_accounts->variants.size();
}

std::size_t AutomationLedger::LiveSafeArrays() const
{
    Locked locked;
    return g_accounts->arrays.size();
}

std::string AutomationLedger::Report() const
{
    Locked locked;
    std::string text = std::to_string(g_accounts->bstrs.size()) + " BSTRs";
    if (!g_accounts->bstrs.empty()) {
        text += " (";
        for (BSTR live : g_accounts->bstrs)
            text += (live == *g_accounts->bstrs.begin() ? "\"" : ", \"") + BstrText(live) + "\"";
        text += ")";
    }
    text += ", " + std::to_string(g_accounts->variants.size()) + " VARIANTs, " +
            std::to_string(g_accounts->arrays.size()) + " SAFEARRAYs";
    return text;
}

}  // namespace wintest
