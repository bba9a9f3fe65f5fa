/*
 * Loads an add-in DLL by path and calls its standard COM exports directly, bypassing the registry;
 * CreateRegisteredAddIn goes through CoCreateInstance instead. The module stays loaded for the
 * object's lifetime and is freed by the destructor, so objects made from it should be released
 * before the AddInLibrary is destroyed.
 */
#include "tools/sehost/addin_library.h"

namespace sehost {

namespace {

using GetClassObjectFunction = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
using NoArgumentFunction = HRESULT(STDAPICALLTYPE*)();

// GetProcAddress answers a FARPROC; the export's real type is known by its name.
template <class Function>
Function As(FARPROC address)
{
    return reinterpret_cast<Function>(reinterpret_cast<void*>(address));
}

}  // namespace

AddInLibrary::AddInLibrary(const std::wstring& path) : m_module(LoadLibraryW(path.c_str()))
{
    // The error is captured straight after the failed load, before another API call can overwrite
    // it.
    if (!m_module)
        m_loadError = GetLastError();
}

AddInLibrary::~AddInLibrary()
{
    if (m_module)
        FreeLibrary(m_module);
}

FARPROC AddInLibrary::Export(const char* name) const
{
    // This answers null both when the library didn't load and when the export is missing.
    return m_module ? GetProcAddress(m_module, name) : nullptr;
}

HRESULT AddInLibrary::GetClassObject(REFCLSID clsid, REFIID iid, void** object) const
{
    auto function = As<GetClassObjectFunction>(Export("DllGetClassObject"));
    // A missing export answers E_UNEXPECTED, which looks the same as an E_UNEXPECTED returned by
    // the DLL itself.
    return function ? function(clsid, iid, object) : E_UNEXPECTED;
}

HRESULT AddInLibrary::CanUnloadNow() const
{
    auto function = As<NoArgumentFunction>(Export("DllCanUnloadNow"));
    return function ? function() : E_UNEXPECTED;
}

HRESULT AddInLibrary::RegisterServer() const
{
    auto function = As<NoArgumentFunction>(Export("DllRegisterServer"));
    return function ? function() : E_UNEXPECTED;
}

HRESULT AddInLibrary::UnregisterServer() const
{
    auto function = As<NoArgumentFunction>(Export("DllUnregisterServer"));
    return function ? function() : E_UNEXPECTED;
}

HRESULT AddInLibrary::CreateAddIn(REFCLSID clsid, ComPtr<ISolidEdgeAddIn>& addIn) const
{
    // addIn is emptied first, so any failure leaves it null.
    addIn.Reset();
    ComPtr<IClassFactory> factory;
    HRESULT hr = GetClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(factory.ReleaseAndGetAddressOf()));
    if (FAILED(hr))
        return hr;
    // The instance is made without aggregation, and the factory is released when this returns.
    return factory->CreateInstance(nullptr, IID_ISolidEdgeAddIn,
                                   reinterpret_cast<void**>(addIn.ReleaseAndGetAddressOf()));
}

HRESULT CreateRegisteredAddIn(REFCLSID clsid, ComPtr<ISolidEdgeAddIn>& addIn)
{
    // Unlike CreateAddIn, this relies on the class's registration. Any interface addIn already
    // held is released first.
    return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_ISolidEdgeAddIn,
                            reinterpret_cast<void**>(addIn.ReleaseAndGetAddressOf()));
}

}  // namespace sehost
