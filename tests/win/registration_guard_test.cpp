// Registration of Pelorin.dll called in-process, with StringFromCLSID failing in the DLL's import
// table: without the class's text form there is no class key to write to, and nothing may land
// in the key of all classes (HKCR\CLSID) or be deleted from it instead.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "tests/kit/import_hook.h"
#include "tests/win/addin_fixture.h"

namespace {

HRESULT WINAPI FailStringFromCLSID(REFCLSID, LPOLESTR* text)
{
    if (text)
        *text = nullptr;
    return E_OUTOFMEMORY;
}

DWORD ValueCount(HKEY root, const char* path)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return ~DWORD(0);
    DWORD values = 0;
    RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr, nullptr,
                     nullptr);
    RegCloseKey(key);
    return values;
}

bool KeyExists(const std::string& path)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// Another program's empty keys below HKCR\CLSID, named as the add-in's keys below its class key
// are; they go at the end of scope.
class OthersKeys {
public:
    explicit OthersKeys(std::vector<std::string> names) : m_names(std::move(names))
    {
        for (const std::string& name : m_names) {
            HKEY key = nullptr;
            if (RegCreateKeyExA(HKEY_CLASSES_ROOT, ("CLSID\\" + name).c_str(), 0, nullptr, 0, KEY_READ, nullptr, &key,
                                nullptr) == ERROR_SUCCESS)
                RegCloseKey(key);
        }
    }
    OthersKeys(const OthersKeys&) = delete;
    OthersKeys& operator=(const OthersKeys&) = delete;
    ~OthersKeys()
    {
        for (const std::string& name : m_names)
            RegDeleteKeyA(HKEY_CLASSES_ROOT, ("CLSID\\" + name).c_str());
    }

private:
    std::vector<std::string> m_names;
};

}  // namespace

TEST(Registration, WithoutTheClassTextNothingIsWrittenToOrDeletedFromTheKeyOfAllClasses)
{
    sehost::AddInLibrary library(win_test::PelorinDllPath());
    ASSERT_TRUE(library.Loaded()) << "LoadLibrary failed with " << library.LoadError();
    const std::vector<std::string> names = {"Help", "Summary", "Implemented Categories"};
    OthersKeys others(names);
    const DWORD classValues = ValueCount(HKEY_CLASSES_ROOT, "CLSID");
    {
        test_kit::ImportInterception guid(library.Module(), "ole32", "StringFromCLSID",
                                          reinterpret_cast<void*>(&FailStringFromCLSID));
        ASSERT_TRUE(guid.Active());

        EXPECT_EQ(library.RegisterServer(), S_OK);  // the script and the type library do not need it
        EXPECT_EQ(ValueCount(HKEY_CLASSES_ROOT, "CLSID"), classValues) << "display name or AutoConnect";
        for (const std::string& name : names)
            EXPECT_EQ(ValueCount(HKEY_CLASSES_ROOT, ("CLSID\\" + name).c_str()), 0u) << name;
        EXPECT_FALSE(KeyExists("CLSID\\Environment Categories"));

        EXPECT_EQ(library.UnregisterServer(), S_OK);
        EXPECT_EQ(ValueCount(HKEY_CLASSES_ROOT, "CLSID"), classValues);
        for (const std::string& name : names)
            EXPECT_TRUE(KeyExists("CLSID\\" + name)) << name;
    }
    // With the text form back, what the categories manager left below the class key goes too.
    EXPECT_EQ(library.UnregisterServer(), S_OK);
    EXPECT_FALSE(KeyExists("CLSID\\{8298E24A-F153-49E7-8919-A9E94FC9DE7F}"));
}
