/*
 * Registers and unregisters the module's COM class and the host's add-in keys. RegisterServer runs
 * each class table entry's registration (here RunRegistrationScript), then registers the type
 * library, then writes the add-in keys under the class's CLSID key: the component categories, the
 * localized display name and summary, the help entry, AutoConnect and the environment subkeys.
 * UnregisterServer runs the same entries with FALSE and deletes those keys, leaves first. Both
 * keep COM initialized for their length, which the registrar and the category manager need.
 */
#include "module/Registration.h"

#include <comcat.h>
#include <oleauto.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

#include "afx/CString.h"
#include "afx/ModulePath.h"
#include "afx/ModuleState.h"
#include "afx/WideText.h"
#include "com/ComPtr.h"
#include "com/GuidText.h"
#include "com/RegKey.h"
#include "module/ClassTable.h"
#include "module/Registrar.h"
#include "module/ScriptValues.h"
#include "product/HelpCommand.h"
#include "res/resource.h"

namespace {

// The resource ID of the REGISTRY script that the registrar runs from the module file.
constexpr UINT kRegistryScriptId = IDR_REGISTRY;
// Written as the class key's AutoConnect DWORD value.
constexpr DWORD kAutoConnect = 1;
// Used when the string resource is missing, so a display name and a summary are always written.
constexpr char kFallbackDisplayName[] = "Nameless";
constexpr char kFallbackSummary[] = "Wizard generated Solid Edge AddIn";

// The host's "Solid Edge Add-in" component category.
constexpr CATID kCatidSolidEdgeAddIn = {0x26B1D2D1, 0x2B03, 0x11D2, {0xB5, 0x89, 0x08, 0x00, 0x36, 0xE8, 0xB8, 0x02}};

// The host environments the add-in takes part in.
constexpr CATID kEnvironmentCategories[] = {
    {0x26618395, 0x09D6, 0x11D1, {0xBA, 0x07, 0x08, 0x00, 0x36, 0x23, 0x06, 0x02}},
    {0x26618396, 0x09D6, 0x11D1, {0xBA, 0x07, 0x08, 0x00, 0x36, 0x23, 0x06, 0x02}},
    {0x26618397, 0x09D6, 0x11D1, {0xBA, 0x07, 0x08, 0x00, 0x36, 0x23, 0x06, 0x02}},
    {0x26618398, 0x09D6, 0x11D1, {0xBA, 0x07, 0x08, 0x00, 0x36, 0x23, 0x06, 0x02}},
    {0x08244193, 0xB78D, 0x11D2, {0x92, 0x16, 0x00, 0xC0, 0x4F, 0x79, 0xBE, 0x98}},
    {0x7313526A, 0x276F, 0x11D4, {0xB6, 0x4E, 0x00, 0xC0, 0x4F, 0x79, 0xB2, 0xBF}},
    {0x1661432A, 0x489C, 0x4714, {0xB1, 0xB2, 0x61, 0xE8, 0x5C, 0xFD, 0x0B, 0x71}},
    {0xD9B0BB85, 0x3A6C, 0x4086, {0xA0, 0xBB, 0x88, 0xA1, 0xAA, 0xD5, 0x7A, 0x58}},
    {0x2C3C2A72, 0x3A4A, 0x471D, {0x98, 0xB5, 0xE3, 0xA8, 0xCF, 0xA4, 0xA2, 0xBF}},
    {0x9CBF2809, 0xFF80, 0x4DBC, {0x98, 0xF2, 0xB8, 0x2D, 0xAB, 0xF3, 0x53, 0x0F}},
};
// Ten entries, passed with the array both when writing and when removing the environment subkeys.
constexpr ULONG kEnvironmentCount = sizeof(kEnvironmentCategories) / sizeof(kEnvironmentCategories[0]);

// Empty when the identifier has no text form: "CLSID\\" alone would name the key of all classes.
CString ClassKeyPath(REFCLSID clsid)
{
    CString id = GuidRegistryForm(clsid);
    return id.IsEmpty() ? CString() : "CLSID\\" + id;
}

// The byte count includes the terminating null, since REG_SZ data is stored with it; a failed
// write is ignored.
void SetString(HKEY key, const char* name, const char* value)
{
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                   static_cast<DWORD>(std::strlen(value) + 1));
}

// A wide value; the names are ASCII.
void SetString(HKEY key, const char* name, const wchar_t* value)
{
    // RegSetValueExW needs a wide name. The byte count is the characters plus the terminator,
    // times the size of wchar_t: 5 characters give 12 bytes.
    const std::wstring wideName = AfxWideFromAnsi(name);
    RegSetValueExW(key, wideName.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                   static_cast<DWORD>((std::wcslen(value) + 1) * sizeof(wchar_t)));
}

// Creates `subkey` below `key` and sets its `name` value; a failure skips only this value.
template <class Char>
void SetSubkeyString(HKEY key, const char* subkey, const char* name, const Char* value)
{
    RegKey child;
    if (RegCreateKeyExA(key, subkey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_CREATE_SUB_KEY | KEY_SET_VALUE, nullptr,
                        child.ReleaseAndGetAddressOf(), nullptr) == ERROR_SUCCESS)
        SetString(child.Get(), name, value);
}

// Creates `subkey` below the class key, then one empty key per identifier, named by its registry
// text form. Identifiers without a text form are skipped, and a child key that cannot be created
// is passed over.
void CreateIdentifierSubkeys(HKEY classKey, const char* subkey, ULONG count, const GUID* ids)
{
    RegKey parent;
    if (RegCreateKeyExA(classKey, subkey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_CREATE_SUB_KEY, nullptr,
                        parent.ReleaseAndGetAddressOf(), nullptr) != ERROR_SUCCESS)
        return;
    for (ULONG i = 0; i < count; ++i) {
        CString name = GuidRegistryForm(ids[i]);
        if (name.IsEmpty())
            continue;
        RegKey child;
        // Access 0, since only the key's existence matters and no value is written.
        RegCreateKeyExA(parent.Get(), name, 0, nullptr, REG_OPTION_NON_VOLATILE, 0, nullptr,
                        child.ReleaseAndGetAddressOf(), nullptr);
    }
}

// Copies string resource `id` from the module's resource handle into a buffer of `bufferSize`
// characters. LoadStringA returns the number of characters copied, or 0 when the string is absent;
// a zero length gives `fallback` and sets `*loaded` false. A longer string comes back cut to
// bufferSize - 1 characters.
CString LoadModuleString(UINT id, int bufferSize, const char* fallback, bool* loaded = nullptr)
{
    std::string buffer(static_cast<std::size_t>(bufferSize), '\0');
    int length = LoadStringA(AfxGetStaticModuleState()->m_hCurrentResourceHandle, id, &buffer[0], bufferSize);
    if (loaded)
        *loaded = length > 0;
    return length > 0 ? CString(buffer.c_str(), length) : CString(fallback);
}

// "409" for 1033: base 16, lower-case digits, as the host looks the values up.
CString LocaleValueName(LCID locale)
{
    // Sixteen bytes hold any 32-bit value in base 16, plus its terminator.
    char text[16] = "";
    _itoa(static_cast<int>(locale), text, 16);
    return CString(text);
}

HRESULT RegisterTypeLibrary(const std::wstring& modulePath)
{
    std::wstring path = modulePath;
    ComPtr<ITypeLib> library;
    HRESULT hr = LoadTypeLib(path.c_str(), library.ReleaseAndGetAddressOf());
    if (FAILED(hr)) {
        std::wstring::size_type dot = path.rfind(L'.');
        path = (dot == std::wstring::npos ? path : path.substr(0, dot)) + L".tlb";
        hr = LoadTypeLib(path.c_str(), library.ReleaseAndGetAddressOf());
        if (FAILED(hr))
            return hr;
    }
    std::wstring::size_type cut = path.find_last_of(L"\\/:");
    std::wstring helpDir = cut == std::wstring::npos ? std::wstring() : path.substr(0, cut + 1);
    return RegisterTypeLib(library.Get(), const_cast<OLECHAR*>(path.c_str()),
                           helpDir.empty() ? nullptr : const_cast<OLECHAR*>(helpDir.c_str()));
}

// COM for the length of a registration call: tools that call it without COM still get a
// working registrar; a caller's own apartment is left as it was.
class ComInitialization {
public:
    // CoInitializeEx returns S_FALSE when the thread is already in this apartment; that is a
    // success and is balanced by CoUninitialize. A thread in another apartment gets
    // RPC_E_CHANGED_MODE, a failure, and is not uninitialized.
    ComInitialization() : m_hr(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ~ComInitialization()
    {
        if (SUCCEEDED(m_hr))
            CoUninitialize();
    }
    ComInitialization(const ComInitialization&) = delete;
    ComInitialization& operator=(const ComInitialization&) = delete;

private:
    HRESULT m_hr;
};

// Creates the registrar, sets its Module replacement to this module's path, and runs the REGISTRY
// resource script from that file to write or remove its keys. Any failing HRESULT is returned at
// once.
HRESULT RunScriptThroughRegistrar(BOOL registering)
{
    ComPtr<IRegistrar> registrar;
    HRESULT hr = CoCreateInstance(kClsidRegistrar, nullptr, CLSCTX_INPROC_SERVER, kIidRegistrar,
                                  reinterpret_cast<void**>(registrar.ReleaseAndGetAddressOf()));
    if (FAILED(hr))
        return hr;
    std::wstring path = AfxModuleFilePathW(AfxGetStaticModuleState()->m_hCurrentInstanceHandle);
    // The script language quotes with apostrophes, so a path holding one has it doubled.
    std::wstring replacement;
    // For example, C:\it's\a.dll becomes C:\it''s\a.dll.
    for (wchar_t c : path) {
        replacement += c;
        if (c == L'\'')
            replacement += c;
    }
    hr = registrar->AddReplacement(L"Module", replacement.c_str());
    if (FAILED(hr))
        return hr;
    return registering ? registrar->ResourceRegister(path.c_str(), kRegistryScriptId, L"REGISTRY")
                       : registrar->ResourceUnregister(path.c_str(), kRegistryScriptId, L"REGISTRY");
}

}  // namespace

HRESULT RunRegistrationScript(BOOL registering)
{
    // The registrar leaves the values of NoRemove keys behind when it removes the script, also
    // when it rolls back a registration that failed half-way. A failed registration takes back
    // only the values that it wrote itself: an earlier registration's stay and go on working.
    ScriptValueSet earlier = registering ? ScriptValuesInPlace() : ScriptValueSet();
    // The set above is captured before the registrar writes anything; when unregistering, the set
    // passed on is empty.
    HRESULT hr = RunScriptThroughRegistrar(registering);
    if (!registering || FAILED(hr))
        RemoveScriptValuesFromKeptKeys(earlier);
    return hr;
}

// Registers `clsid` in the add-in category and any required categories, then writes the host's
// values into HKEY_CLASSES_ROOT\CLSID\{...}. That key is opened, not created, so it must already
// exist. Registry write failures are ignored. The result is that of the last category call, or of
// creating the category manager when that fails.
HRESULT RegisterAddInKeys(CLSID clsid, DWORD autoConnect, LCID locale, const char* displayName, const char* summary,
                          const wchar_t* helpText, ULONG requiredCount, const CATID* required, ULONG environmentCount,
                          const CATID* environments, ULONG formatCount, const CLSID* formats)
{
    ComPtr<ICatRegister> categories;
    HRESULT hr = CoCreateInstance(CLSID_StdComponentCategoriesMgr, nullptr, CLSCTX_INPROC_SERVER, IID_ICatRegister,
                                  reinterpret_cast<void**>(categories.ReleaseAndGetAddressOf()));
    if (!categories)
        return hr;
    CATID implemented = kCatidSolidEdgeAddIn;
    hr = categories->RegisterClassImplCategories(clsid, 1, &implemented);
    // With a count of zero, no required categories are registered; otherwise this call's result
    // replaces the one above.
    if (requiredCount > 0)
        hr = categories->RegisterClassReqCategories(clsid, requiredCount, const_cast<CATID*>(required));

    CString classKeyPath = ClassKeyPath(clsid);
    RegKey classKey;
    if (classKeyPath.IsEmpty() || !classKey.Open(HKEY_CLASSES_ROOT, classKeyPath, KEY_CREATE_SUB_KEY | KEY_SET_VALUE))
        return hr;
    CString localeName = LocaleValueName(locale);
    // The display name is a value named after the locale, written directly under the class key.
    SetString(classKey.Get(), localeName, displayName);
    if (summary)
        SetSubkeyString(classKey.Get(), "Summary", localeName, summary);
    if (helpText)
        SetSubkeyString(classKey.Get(), "Help", localeName, helpText);
    RegSetValueExA(classKey.Get(), "AutoConnect", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&autoConnect),
                   sizeof(autoConnect));
    // Always called: with a count of zero, only the empty parent key is created.
    CreateIdentifierSubkeys(classKey.Get(), "Environment Categories", environmentCount, environments);
    if (formatCount > 0)
        CreateIdentifierSubkeys(classKey.Get(), "Property Set Formats", formatCount, formats);
    return hr;
}

// Deletes the keys that RegisterAddInKeys writes below the class key, then the class key itself.
// Every failure is ignored and S_OK is always returned.
HRESULT UnregisterAddInKeys(CLSID clsid, ULONG requiredCount, const CATID* required, ULONG environmentCount,
                            const CATID* environments)
{
    // RegDeleteKeyA removes only keys without subkeys: leaves first, the class key last. A
    // category without a text form is skipped, as its path would name its parent instead.
    CString classKey = ClassKeyPath(clsid);
    if (classKey.IsEmpty())
        return S_OK;
    auto remove = [](const CString& path) { RegDeleteKeyA(HKEY_CLASSES_ROOT, path); };
    auto removeCategory = [&](const char* parent, REFGUID category) {
        CString name = GuidRegistryForm(category);
        if (!name.IsEmpty())
            remove(classKey + parent + name);
    };
    for (ULONG i = 0; i < requiredCount; ++i)
        removeCategory("\\Required Categories\\", required[i]);
    removeCategory("\\Implemented Categories\\", kCatidSolidEdgeAddIn);
    for (ULONG i = 0; i < environmentCount; ++i)
        removeCategory("\\Environment Categories\\", environments[i]);
    // Each parent is deleted only after the child keys named above; a child key not listed here
    // keeps its parent in place.
    remove(classKey + "\\Required Categories");
    remove(classKey + "\\Implemented Categories");
    remove(classKey + "\\Environment Categories");
    // Deleted twice on purpose: this first attempt fails while "Help" or "Summary" still exist.
    remove(classKey);
    remove(classKey + "\\Help");
    remove(classKey + "\\Summary");
    remove(classKey);
    return S_OK;
}

// Stops at the first entry whose registration fails and registers the type library only if every
// entry succeeded. The add-in keys are written whatever happened before, and their result is not
// checked; any success code, S_FALSE included, is reported as S_OK.
HRESULT RegisterServer()
{
    ComInitialization com;
    HRESULT result = S_OK;
    for (ClassEntry* entry = ClassTable(); entry->clsid; ++entry) {
        if (entry->registration && FAILED(result = entry->registration(TRUE)))
            break;
    }
    if (SUCCEEDED(result))
        result = RegisterTypeLibrary(AfxModuleFilePathW(AfxGetStaticModuleState()->m_hCurrentInstanceHandle));

    // The display name, summary and help values are written for the user's default locale only.
    LCID locale = GetUserDefaultLCID();
    CString displayName = LoadModuleString(IDS_DISPLAY_NAME, 256, kFallbackDisplayName);
    CString summary = LoadModuleString(IDS_SUMMARY, 512, kFallbackSummary);
    // String 108 only decides whether a help entry is written; its text is not used.
    bool hasHelp = false;
    LoadModuleString(IDS_COMMAND_HELP_FILE, 256, "", &hasHelp);
    // Without string 108, the help text is null and RegisterAddInKeys writes no Help subkey.
    std::wstring helpText = hasHelp ? GetHelpFilePathW() : std::wstring();
    RegisterAddInKeys(CLSID_SEAddin, kAutoConnect, locale, displayName, summary, hasHelp ? helpText.c_str() : nullptr,
                      0, nullptr, kEnvironmentCount, kEnvironmentCategories, 0, nullptr);
    return SUCCEEDED(result) ? S_OK : result;
}

// Each entry's unregistration result is ignored and S_OK is always returned, so removal goes on
// past a failing entry.
HRESULT UnregisterServer()
{
    ComInitialization com;
    for (ClassEntry* entry = ClassTable(); entry->clsid; ++entry)
        if (entry->registration)
            entry->registration(FALSE);
    UnregisterAddInKeys(CLSID_SEAddin, 0, nullptr, kEnvironmentCount, kEnvironmentCategories);
    return S_OK;
}
