/*
 * Locates Pelorin.dll beside the running test program, registers and unregisters it around an
 * AddInRegistration's lifetime, and gives each AddInTest a fresh add-in object that Connect ties
 * to the simulated host.
 */
#include "tests/win/addin_fixture.h"

#include <windows.h>

#include <vector>

namespace win_test {

std::wstring PelorinDllPath()
{
    std::vector<wchar_t> buffer(MAX_PATH);
    DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    std::wstring path(buffer.data(), length);
    // Keeps everything up to and including the last backslash, so "C:\t\bin\tests.exe" becomes
    // "C:\t\bin\Pelorin.dll"; with no backslash, npos + 1 wraps to 0 and only the file name
    // remains.
    return path.substr(0, path.find_last_of(L'\\') + 1) + L"Pelorin.dll";
}

std::string BinFolder()
{
    char buffer[MAX_PATH] = "";
    DWORD length = GetModuleFileNameA(nullptr, buffer, MAX_PATH);
    std::string path(buffer, length);
    return path.substr(0, path.find_last_of('\\') + 1);
}

AddInRegistration::AddInRegistration()
{
    sehost::AddInLibrary dll(PelorinDllPath());
    // A load failure is turned into an HRESULT so that Result reports either outcome in one form.
    m_result = dll.Loaded() ? dll.RegisterServer() : HRESULT_FROM_WIN32(dll.LoadError());
}

AddInRegistration::~AddInRegistration()
{
    sehost::AddInLibrary dll(PelorinDllPath());
    if (dll.Loaded())
        dll.UnregisterServer();
}

void AddInTest::SetUp()
{
    // A fatal failure here skips the test body.
    ASSERT_TRUE(library.Loaded()) << "LoadLibrary failed with " << library.LoadError();
    ASSERT_EQ(library.CreateAddIn(kClsidPelorinAddIn, addIn), S_OK);
}

HRESULT AddInTest::Connect(long mode)
{
    return addIn->OnConnection(host.Application(), mode, host.AddIn());
}

}  // namespace win_test
