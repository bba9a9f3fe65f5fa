#include "module/ScriptValues.h"

#include <windows.h>

#include <cstring>
#include <vector>

#include "com/RegKey.h"

namespace {

// Every value of res/Pelorin.rgs that lies in a NoRemove key, children before their parents.
// The registrar deletes an unmarked key with all its values when it unregisters, so these keys
// are marked NoRemove and their values are removed here one by one instead: the help path
// below HKLM is shared by every program with help files, and another program (a file-type
// handler, a later version) may keep data in the ProgID keys.
struct ScriptValue {
    HKEY root;
    const char* key;
    const char* name;  // null: the key's default value
    const char* data;
    bool productKey;  // deleted once it holds nothing more
};

const ScriptValue kScriptValues[] = {
    {HKEY_CLASSES_ROOT, "CPelorin.SEAddin.1\\CLSID", nullptr, "{8298E24A-F153-49E7-8919-A9E94FC9DE7F}", true},
    {HKEY_CLASSES_ROOT, "CPelorin.SEAddin.1", nullptr, "Solid Edge Addin Class", true},
    {HKEY_CLASSES_ROOT, "CPelorin.SEAddin\\CurVer", nullptr, "CPelorin.Solid Edge Addin.1", true},
    {HKEY_CLASSES_ROOT, "CPelorin.SEAddin", nullptr, "Solid Edge Addin Class", true},
    // WinHelp's index of help files: registered as the script has them, though no such file is
    // installed and nothing opens them (help goes to Pelorin.chm beside the module).
    {HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\Help", "CPelorin.cnt", "C:\\WINDOWS\\Help", false},
    {HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\Help", "CPelorin.hlp", "C:\\WINDOWS\\Help", false},
};

static_assert(sizeof(kScriptValues) / sizeof(kScriptValues[0]) <= ScriptValueSet().size());

bool HoldsString(HKEY key, const char* name, const char* expected)
{
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ)
        return false;
    std::vector<char> data(size + 1, '\0');
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) != ERROR_SUCCESS)
        return false;
    return std::strcmp(data.data(), expected) == 0;
}

bool IsEmpty(HKEY key)
{
    DWORD subkeys = 0;
    DWORD values = 0;
    return RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr, nullptr,
                            nullptr, nullptr) == ERROR_SUCCESS &&
           subkeys == 0 && values == 0;
}

bool InPlace(const ScriptValue& value)
{
    RegKey key;
    return key.Open(value.root, value.key, KEY_QUERY_VALUE) && HoldsString(key.Get(), value.name, value.data);
}

void RemoveScriptValue(const ScriptValue& value, bool keep)
{
    RegKey key;
    if (!key.Open(value.root, value.key, KEY_QUERY_VALUE | KEY_SET_VALUE))
        return;
    // A value that no longer holds what the script wrote belongs to whoever changed it.
    if (!keep && HoldsString(key.Get(), value.name, value.data))
        RegDeleteValueA(key.Get(), value.name);
    if (value.productKey && IsEmpty(key.Get()))
        RegDeleteKeyA(value.root, value.key);
}

}  // namespace

ScriptValueSet ScriptValuesInPlace()
{
    ScriptValueSet inPlace;
    for (std::size_t i = 0; i < sizeof(kScriptValues) / sizeof(kScriptValues[0]); ++i)
        inPlace[i] = InPlace(kScriptValues[i]);
    return inPlace;
}

void RemoveScriptValuesFromKeptKeys(const ScriptValueSet& keep)
{
    for (std::size_t i = 0; i < sizeof(kScriptValues) / sizeof(kScriptValues[0]); ++i)
        RemoveScriptValue(kScriptValues[i], keep[i]);
}
