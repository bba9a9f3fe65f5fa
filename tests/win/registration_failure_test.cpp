// Registration of Pelorin.dll called in-process with one of its steps failing or falling back:
// the registrar, the script, the type library, the category manager and the string resources,
// each replaced in the DLL's import table.
#include <gtest/gtest.h>

#include <windows.h>
#include <comcat.h>
#include <oleauto.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "com/ComObject.h"
#include "module/Registrar.h"
#include "tests/kit/import_hook.h"
#include "tests/win/addin_fixture.h"

namespace {

// The add-in's class key below HKEY_CLASSES_ROOT; the tests read its values and subkeys.
constexpr char kClassKey[] = "CLSID\\{8298E24A-F153-49E7-8919-A9E94FC9DE7F}";
// The key below HKEY_LOCAL_MACHINE that holds the script's help-folder values.
constexpr char kHelpFolders[] = "SOFTWARE\\Microsoft\\Windows\\Help";

// Opens the key for reading only to learn whether it exists, and closes it at once.
bool KeyExists(HKEY root, const std::string& path)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// The value's text, or "(none)" without such a value.
std::string StringValue(HKEY root, const std::string& path, const char* name)
{
    char data[1024] = "";
    // The size leaves the last byte of the zero-filled buffer untouched, so any text read still
    // ends inside the buffer.
    DWORD size = sizeof(data) - 1;
    DWORD type = 0;
    if (RegGetValueA(root, path.c_str(), name, RRF_RT_ANY, &type, data, &size) != ERROR_SUCCESS)
        return "(none)";
    // A value of another type reads as "(not text)", so a comparison with text fails.
    return type == REG_SZ ? std::string(data) : "(not text)";
}

// Value names are the user's LCID in lowercase hex; for example, 1033 gives "409".
std::string LocaleValueName()
{
    char text[16] = "";
    _itoa(static_cast<int>(GetUserDefaultLCID()), text, 16);
    return text;
}

// What the script writes into keys it never deletes.
bool ScriptValuesInPlace()
{
    // All three values must match what the script writes.
    return StringValue(HKEY_CLASSES_ROOT, "CPelorin.SEAddin.1", nullptr) == "Solid Edge Addin Class" &&
           StringValue(HKEY_CLASSES_ROOT, "CPelorin.SEAddin\\CurVer", nullptr) == "CPelorin.Solid Edge Addin.1" &&
           StringValue(HKEY_LOCAL_MACHINE, kHelpFolders, "CPelorin.hlp") == "C:\\WINDOWS\\Help";
}

bool NoScriptValueLeft()
{
    // Both ProgID keys and both help values must be absent.
    return !KeyExists(HKEY_CLASSES_ROOT, "CPelorin.SEAddin.1") && !KeyExists(HKEY_CLASSES_ROOT, "CPelorin.SEAddin") &&
           StringValue(HKEY_LOCAL_MACHINE, kHelpFolders, "CPelorin.hlp") == "(none)" &&
           StringValue(HKEY_LOCAL_MACHINE, kHelpFolders, "CPelorin.cnt") == "(none)";
}

// What the hooks below answer; each test sets what it needs.
struct Answers {
    HRESULT registrarCreation = S_OK;  // a failure: the registrar cannot be created
    HRESULT scriptResult = S_OK;       // a failure: the registrar runs the script, then reports it
    HRESULT categoryManagerCreation = S_OK;
    std::vector<HRESULT> loadTypeLib;  // by call; S_OK loads the DLL's own library
    HRESULT registerTypeLib = S_OK;    // a failure, or S_OK: recorded and not registered
    // IDs that the LoadStringA hook reports as missing.
    std::set<UINT> missingStrings;
    // Every path passed to LoadTypeLib, in call order; its size before a call is that call's index
    // into loadTypeLib.
    std::vector<std::wstring> loadedPaths;
    std::vector<std::pair<std::wstring, std::wstring>> registeredPaths;  // path, help folder
};
// The hooks are plain functions with no other way to reach a test's settings, so the fixture
// resets this in both SetUp and TearDown.
Answers g_answers;
// The real functions' addresses, taken from the interceptions, so each hook can forward to them.
void* g_coCreateInstance = nullptr;
void* g_loadTypeLib = nullptr;
void* g_loadString = nullptr;

struct NoLock {};  // the test program holds no module lock

// The platform's registrar, reporting a failure after it ran the script: as when the values below
// HKEY_LOCAL_MACHINE, the script's last, are refused.
class RefusingRegistrar final : public ComObject<NoLock, IRegistrar> {
public:
    // Wraps the real registrar, which does all the script's registry work.
    explicit RefusingRegistrar(ComPtr<IRegistrar> real) : m_real(std::move(real)) {}
    HRESULT STDMETHODCALLTYPE AddReplacement(LPCOLESTR key, LPCOLESTR item) override
    {
        return m_real->AddReplacement(key, item);
    }
    HRESULT STDMETHODCALLTYPE ClearReplacements() override { return m_real->ClearReplacements(); }
    // Members that the registration under test is not expected to call answer E_NOTIMPL.
    HRESULT STDMETHODCALLTYPE ResourceRegisterSz(LPCOLESTR, LPCOLESTR, LPCOLESTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ResourceUnregisterSz(LPCOLESTR, LPCOLESTR, LPCOLESTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE FileRegister(LPCOLESTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE FileUnregister(LPCOLESTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE StringRegister(LPCOLESTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE StringUnregister(LPCOLESTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ResourceRegister(LPCOLESTR file, UINT id, LPCOLESTR type) override
    {
        // The real script runs first, so its writes happen; only a success is then replaced by the
        // chosen result, and a real failure passes through unchanged.
        HRESULT hr = m_real->ResourceRegister(file, id, type);
        return FAILED(hr) ? hr : g_answers.scriptResult;
    }
    HRESULT STDMETHODCALLTYPE ResourceUnregister(LPCOLESTR file, UINT id, LPCOLESTR type) override
    {
        return m_real->ResourceUnregister(file, id, type);
    }

private:
    ComPtr<IRegistrar> m_real;
};

// The DLL's CoCreateInstance goes here: the category manager can be refused, and the registrar can
// be refused or wrapped; every other class goes to the real function.
HRESULT WINAPI AnsweringCoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID iid, LPVOID* object)
{
    auto real = reinterpret_cast<decltype(&CoCreateInstance)>(g_coCreateInstance);
    *object = nullptr;
    if (clsid == CLSID_StdComponentCategoriesMgr && FAILED(g_answers.categoryManagerCreation))
        return g_answers.categoryManagerCreation;
    if (clsid != kClsidRegistrar)
        return real(clsid, outer, context, iid, object);
    if (FAILED(g_answers.registrarCreation))
        return g_answers.registrarCreation;
    ComPtr<IRegistrar> registrar;
    // The real registrar is asked for by its own IID, whatever the caller asked for; the wrapper
    // then answers the caller's iid.
    HRESULT hr =
        real(clsid, outer, context, kIidRegistrar, reinterpret_cast<void**>(registrar.ReleaseAndGetAddressOf()));
    if (FAILED(hr))
        return hr;
    const ComPtr<RefusingRegistrar> refusing(new RefusingRegistrar(std::move(registrar)));
    return refusing->QueryInterface(iid, object);
}

// Answers by call index. For example, with {TYPE_E_CANTLOADLIBRARY} the first call, for the DLL,
// fails and the second, for the .tlb, gets S_OK.
HRESULT WINAPI AnsweringLoadTypeLib(LPCOLESTR path, ITypeLib** library)
{
    std::size_t call = g_answers.loadedPaths.size();
    g_answers.loadedPaths.push_back(path);
    HRESULT answer = call < g_answers.loadTypeLib.size() ? g_answers.loadTypeLib[call] : S_OK;
    if (FAILED(answer)) {
        *library = nullptr;
        return answer;
    }
    // Success always loads the DLL's own library, whatever path was asked for, so a fallback .tlb
    // path need not exist on disk.
    return reinterpret_cast<decltype(&LoadTypeLib)>(g_loadTypeLib)(win_test::PelorinDllPath().c_str(), library);
}

HRESULT WINAPI RecordingRegisterTypeLib(ITypeLib*, LPCOLESTR path, LPCOLESTR helpFolder)
{
    // Only records the path and help folder and never registers anything; a null help folder is
    // kept as "(none)".
    g_answers.registeredPaths.emplace_back(path, helpFolder ? helpFolder : L"(none)");
    return g_answers.registerTypeLib;
}

int WINAPI AnsweringLoadString(HINSTANCE instance, UINT id, LPSTR buffer, int size)
{
    // A missing ID gives an empty text and 0, as a missing resource would; the size check avoids
    // writing into a zero-length buffer.
    if (g_answers.missingStrings.count(id)) {
        if (size > 0)
            buffer[0] = 0;
        return 0;
    }
    return reinterpret_cast<decltype(&LoadStringA)>(g_loadString)(instance, id, buffer, size);
}

std::wstring Wide(const std::string& text)
{
    // Widens byte by byte, which is right only for ASCII paths.
    return std::wstring(text.begin(), text.end());
}

// Members are built in declaration order, so the DLL is loaded before each interception patches
// its import table.
class RegistrationStepTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(library.Loaded()) << "LoadLibrary failed with " << library.LoadError();
        g_answers = Answers();
        // The originals are copied into the globals so the hooks forward to the real functions and
        // not to each other.
        g_coCreateInstance = coCreate.Original();
        g_loadTypeLib = loadTypeLib.Original();
        g_loadString = loadString.Original();
        ASSERT_TRUE(coCreate.Active() && loadTypeLib.Active() && registerTypeLib.Active() && loadString.Active());
    }
    void TearDown() override
    {
        // The answers are reset so that unregistering runs with the real steps; it must remove the
        // class key and every script value.
        g_answers = Answers();
        g_answers.registerTypeLib = S_OK;
        EXPECT_EQ(library.UnregisterServer(), S_OK);
        EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, kClassKey));
        EXPECT_TRUE(NoScriptValueLeft());
    }

    sehost::AddInLibrary library{win_test::PelorinDllPath()};
    test_kit::ImportInterception coCreate{library.Module(), "ole32.dll", "CoCreateInstance",
                                          reinterpret_cast<void*>(&AnsweringCoCreateInstance)};
    test_kit::ImportInterception loadTypeLib{library.Module(), "oleaut32.dll", "LoadTypeLib",
                                             reinterpret_cast<void*>(&AnsweringLoadTypeLib)};
    test_kit::ImportInterception registerTypeLib{library.Module(), "oleaut32.dll", "RegisterTypeLib",
                                                 reinterpret_cast<void*>(&RecordingRegisterTypeLib)};
    test_kit::ImportInterception loadString{library.Module(), "user32.dll", "LoadStringA",
                                            reinterpret_cast<void*>(&AnsweringLoadString)};
};

}  // namespace

// A first registration succeeds. A second one, failing before or after the script runs, must keep
// the first one's ProgIDs, help values and server path.
TEST_F(RegistrationStepTest, AFailedRegistrationLeavesAnEarlierOneWorking)
{
    ASSERT_EQ(library.RegisterServer(), S_OK);
    ASSERT_TRUE(ScriptValuesInPlace());

    g_answers.registrarCreation = REGDB_E_CLASSNOTREG;
    EXPECT_EQ(library.RegisterServer(), REGDB_E_CLASSNOTREG);
    EXPECT_TRUE(ScriptValuesInPlace()) << "the earlier registration's ProgIDs and help folders were taken";
    EXPECT_EQ(StringValue(HKEY_CLASSES_ROOT, std::string(kClassKey) + "\\InprocServer32", nullptr),
              win_test::BinFolder() + "Pelorin.dll");

    // Failing after the script ran, it takes back nothing that was there before either.
    g_answers.registrarCreation = S_OK;
    g_answers.scriptResult = E_ACCESSDENIED;
    EXPECT_EQ(library.RegisterServer(), E_ACCESSDENIED);
    EXPECT_TRUE(ScriptValuesInPlace());
}

// With no earlier registration, a script failure takes back its own writes and skips the type
// library, but the add-in keys are still written.
TEST_F(RegistrationStepTest, AScriptFailingHalfWayTakesBackWhatItWroteAndSkipsTheTypeLibrary)
{
    g_answers.scriptResult = E_ACCESSDENIED;
    EXPECT_EQ(library.RegisterServer(), E_ACCESSDENIED);
    EXPECT_TRUE(NoScriptValueLeft());
    EXPECT_TRUE(g_answers.registeredPaths.empty()) << "the type library was registered";
    // The add-in keys are written all the same.
    EXPECT_EQ(StringValue(HKEY_CLASSES_ROOT, kClassKey, LocaleValueName().c_str()), "Pelorin for Solid Edge");
}

// The type library's failure becomes the result even though the add-in keys are already written;
// then both loads fail, the DLL first and the .tlb beside it second.
TEST_F(RegistrationStepTest, ATypeLibraryFailureIsTheResultAfterTheAddInKeysAreWritten)
{
    g_answers.registerTypeLib = TYPE_E_REGISTRYACCESS;
    EXPECT_EQ(library.RegisterServer(), TYPE_E_REGISTRYACCESS);
    EXPECT_EQ(StringValue(HKEY_CLASSES_ROOT, kClassKey, LocaleValueName().c_str()), "Pelorin for Solid Edge");

    g_answers.loadedPaths.clear();
    // Two entries fail both loads: the one from the DLL and the fallback .tlb.
    g_answers.loadTypeLib = {TYPE_E_CANTLOADLIBRARY, TYPE_E_CANTLOADLIBRARY};
    g_answers.registerTypeLib = S_OK;
    EXPECT_EQ(library.RegisterServer(), TYPE_E_CANTLOADLIBRARY);
}

TEST_F(RegistrationStepTest, ALibraryThatDoesNotLoadFromTheDllIsLoadedBesideItAsTlb)
{
    g_answers.loadTypeLib = {TYPE_E_CANTLOADLIBRARY};
    EXPECT_EQ(library.RegisterServer(), S_OK);
    const std::wstring bin = Wide(win_test::BinFolder());
    // The .tlb path is built from the DLL's folder, and that folder is also the help folder
    // registered with it.
    EXPECT_EQ(g_answers.loadedPaths, (std::vector<std::wstring>{bin + L"Pelorin.dll", bin + L"Pelorin.tlb"}));
    ASSERT_EQ(g_answers.registeredPaths.size(), 1u);
    EXPECT_EQ(g_answers.registeredPaths[0].first, bin + L"Pelorin.tlb");
    EXPECT_EQ(g_answers.registeredPaths[0].second, bin);
}

TEST_F(RegistrationStepTest, WithoutTheCategoryManagerNoAddInKeyIsWrittenAndRegistrationSucceeds)
{
    // Registration still succeeds, but only the script's class key exists, with none of the add-in
    // values or subkeys.
    g_answers.categoryManagerCreation = REGDB_E_CLASSNOTREG;
    EXPECT_EQ(library.RegisterServer(), S_OK);
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, kClassKey));  // the script's
    EXPECT_EQ(StringValue(HKEY_CLASSES_ROOT, kClassKey, LocaleValueName().c_str()), "(none)");
    EXPECT_EQ(StringValue(HKEY_CLASSES_ROOT, kClassKey, "AutoConnect"), "(none)");
    for (const char* subkey : {"\\Summary", "\\Help", "\\Environment Categories", "\\Implemented Categories"})
        EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, kClassKey + std::string(subkey))) << subkey;
}

// According to the table, a missing 108 keeps the name and summary but drops the Help key, while a
// missing 101 and 107 give "Nameless" and another summary and keep Help.
TEST_F(RegistrationStepTest, MissingStringsGiveTheFallbackTextsAndNoHelpEntry)
{
    const std::string locale = LocaleValueName();
    const std::string summaryKey = kClassKey + std::string("\\Summary");
    const std::string helpKey = kClassKey + std::string("\\Help");
    const struct {
        std::set<UINT> missing;
        const char* name;
        const char* summaryStart;
        bool help;
    } cases[] = {
        {{}, "Pelorin for Solid Edge", "Rhinoceros/OpenNURBS 3DM file export add-in for Solid Edge", true},
        {{108}, "Pelorin for Solid Edge", "Rhinoceros/OpenNURBS 3DM file export add-in for Solid Edge", false},
        {{101, 107}, "Nameless", "Wizard generated Solid Edge AddIn", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name + std::string(c.help ? " with help" : " without help"));
        // Each case starts unregistered, so keys left by the previous case cannot hide an absence.
        ASSERT_EQ(library.UnregisterServer(), S_OK);
        g_answers.missingStrings = c.missing;
        EXPECT_EQ(library.RegisterServer(), S_OK);
        EXPECT_EQ(StringValue(HKEY_CLASSES_ROOT, kClassKey, locale.c_str()), c.name);
        // rfind at position 0 returns 0 only when the summary starts with the expected text.
        EXPECT_EQ(StringValue(HKEY_CLASSES_ROOT, summaryKey, locale.c_str()).rfind(c.summaryStart, 0), 0u);
        EXPECT_EQ(KeyExists(HKEY_CLASSES_ROOT, helpKey), c.help);
        if (c.help) {
            EXPECT_EQ(StringValue(HKEY_CLASSES_ROOT, helpKey, locale.c_str()), win_test::BinFolder() + "Pelorin.chm");
        }
    }
}
