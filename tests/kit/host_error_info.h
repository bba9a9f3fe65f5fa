// The host's error information for a failed call, as a test's stack object: its description,
// "The host could not complete the request.", is a BSTR made on each request.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include "tests/kit/stack_com_object.h"

namespace test_kit {

class HostErrorInfo final : public StackComObject<IErrorInfo> {
public:
    HRESULT STDMETHODCALLTYPE GetGUID(GUID* id) override
    {
        *id = GUID_NULL;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetSource(BSTR* source) override
    {
        *source = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDescription(BSTR* description) override
    {
        *description = SysAllocString(L"The host could not complete the request.");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetHelpFile(BSTR* file) override
    {
        *file = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetHelpContext(DWORD* context) override
    {
        *context = 0;
        return S_OK;
    }
};

}  // namespace test_kit
