// The IUnknown of a test's own COM object that lives on the stack: it answers IUnknown and
// `Interface`, counts its references in `references` and is never freed through Release, so a
// test can see how many references the code under test took and gave back.
#pragma once

#include <windows.h>
#include <unknwn.h>

namespace test_kit {

template <class Interface>
class StackComObject : public Interface {
public:
    explicit StackComObject(ULONG initialReferences = 1) : references(initialReferences) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        *object = IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, __uuidof(Interface)) ? this : nullptr;
        if (!*object)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override { return --references; }

    ULONG references;
};

}  // namespace test_kit
