/*
 * Finds the registered add-ins by asking the COM component categories manager for every class in
 * the add-in category, then reads each class's key under HKEY_CLASSES_ROOT\CLSID. From that key it
 * takes the AutoConnect flag, the locale-named strings, the in-process server path and the
 * environment category subkeys. The locale value name is worked out once per discovery and used as
 * the value name both in the class key and in its Summary and Help subkeys. The helpers answer
 * empty strings or lists rather than errors, so a class that is only partly registered still
 * yields an entry, with empty fields.
 */
#include "tools/sehost/addin_discovery.h"

#include <comcat.h>

#include <cstdio>

#include "com/ComPtr.h"
#include "com/GuidText.h"
#include "com/RegKey.h"
#include "tests/kit/wide_text.h"

namespace sehost {

const CATID kCatidSolidEdgeAddIn = {0x26B1D2D1, 0x2B03, 0x11D2, {0xB5, 0x89, 0x08, 0x00, 0x36, 0xE8, 0xB8, 0x02}};

namespace {

// UTF-8, so that a path keeps every character.
std::string StringValue(HKEY key, const char* name)
{
    // The size offered leaves the last wchar_t untouched, and the initializer zeroes it, so the
    // text always ends in a terminator. A value of more than 2047 characters fails with
    // ERROR_MORE_DATA and answers an empty string.
    wchar_t buffer[2048] = L"";
    DWORD size = sizeof(buffer) - sizeof(wchar_t);
    DWORD type = 0;
    // A null name reads the key's default value. Any type but REG_SZ, REG_EXPAND_SZ included,
    // answers an empty string.
    if (RegQueryValueExW(key, name ? test_kit::Wide(name).c_str() : nullptr, nullptr, &type,
                         reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS ||
        type != REG_SZ)
        return std::string();
    return test_kit::Utf8(buffer);
}

std::string SubkeyString(HKEY key, const char* subkey, const char* name)
{
    RegKey child;
    return child.Open(key, subkey) ? StringValue(child.Get(), name) : std::string();
}

std::vector<std::string> SubkeyNames(HKEY key, const char* subkey)
{
    std::vector<std::string> names;
    RegKey child;
    if (!child.Open(key, subkey))
        return names;
    // RegEnumKeyExA takes the buffer size in characters, terminator included, and gives back the
    // length without it, so names of up to 255 characters fit.
    char name[256];
    for (DWORD i = 0;; ++i) {
        DWORD length = sizeof(name);
        // The list ends at the first failure: normally ERROR_NO_MORE_ITEMS, but any other error
        // also stops it there.
        if (RegEnumKeyExA(child.Get(), i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        names.emplace_back(name, length);
    }
    return names;
}

}  // namespace

std::string LocaleValueName()
{
    char text[16] = "";
    // There are no leading zeros: LCID 0x0409 gives "409" and 0x0C0C gives "c0c".
    std::snprintf(text, sizeof(text), "%lx", static_cast<unsigned long>(GetUserDefaultLCID()));
    return text;
}

std::vector<DiscoveredAddIn> DiscoverAddIns()
{
    std::vector<DiscoveredAddIn> found;
    ComPtr<ICatInformation> categories;
    // If the categories manager can't be created, discovery answers an empty list rather than an
    // error.
    if (FAILED(CoCreateInstance(CLSID_StdComponentCategoriesMgr, nullptr, CLSCTX_INPROC_SERVER, IID_ICatInformation,
                                reinterpret_cast<void**>(categories.ReleaseAndGetAddressOf()))))
        return found;
    CATID wanted = kCatidSolidEdgeAddIn;
    ComPtr<IEnumCLSID> classes;
    // One implemented category is asked for; (ULONG)-1 with no array for the required categories
    // means classes are listed whatever categories they require.
    if (FAILED(categories->EnumClassesOfCategories(1, &wanted, static_cast<ULONG>(-1), nullptr,
                                                   classes.ReleaseAndGetAddressOf())) ||
        !classes)
        return found;
    std::string locale = LocaleValueName();
    CLSID clsid;
    ULONG fetched = 0;
    // Classes are fetched one at a time until Next answers S_FALSE or fails.
    while (classes->Next(1, &clsid, &fetched) == S_OK && fetched == 1) {
        DiscoveredAddIn addIn;
        addIn.clsid = clsid;
        addIn.clsidText = GuidRegistryForm(clsid).GetString();
        RegKey classKey;
        // A class the categories manager lists but that has no CLSID key is skipped and yields no
        // entry at all.
        if (!classKey.Open(HKEY_CLASSES_ROOT, ("CLSID\\" + addIn.clsidText).c_str()))
            continue;
        DWORD autoConnect = 0, size = sizeof(autoConnect), type = 0;
        // autoConnect stays false unless the value is a REG_DWORD; any nonzero value turns it on.
        if (RegQueryValueExA(classKey.Get(), "AutoConnect", nullptr, &type, reinterpret_cast<BYTE*>(&autoConnect),
                             &size) == ERROR_SUCCESS &&
            type == REG_DWORD)
            addIn.autoConnect = autoConnect != 0;
        // The display name is the locale-named value of the class key itself, while summary and
        // help use the same value name inside their subkeys; the server path is the InprocServer32
        // default value.
        addIn.displayName = StringValue(classKey.Get(), locale.c_str());
        addIn.summary = SubkeyString(classKey.Get(), "Summary", locale.c_str());
        addIn.helpFile = SubkeyString(classKey.Get(), "Help", locale.c_str());
        addIn.server = SubkeyString(classKey.Get(), "InprocServer32", nullptr);
        addIn.environmentCategories = SubkeyNames(classKey.Get(), "Environment Categories");
        found.push_back(std::move(addIn));
    }
    return found;
}

}  // namespace sehost
