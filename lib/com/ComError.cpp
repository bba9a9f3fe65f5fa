/*
 * Turns failed HRESULTs into ComError exceptions, with the callee's error information when it
 * offers some, and formats them as text for messages.
 */
#include "com/ComError.h"

#include <windows.h>

#include "com/SystemMessage.h"

HRESULT ThrowIfFailedWithInfo(HRESULT hr, const char* operation, IUnknown* object, REFIID iid)
{
    if (SUCCEEDED(hr))
        return hr;
    ComPtr<IErrorInfo> info;
    ComPtr<ISupportErrorInfo> support;
    // Error information is fetched only when the object answers S_OK, not S_FALSE, for iid;
    // otherwise info stays null.
    if (object &&
        SUCCEEDED(object->QueryInterface(IID_ISupportErrorInfo,
                                         reinterpret_cast<void**>(support.ReleaseAndGetAddressOf()))) &&
        support->InterfaceSupportsErrorInfo(iid) == S_OK)
        GetErrorInfo(0, info.ReleaseAndGetAddressOf());
    throw ComError(hr, operation, std::move(info));
}

CString DescribeHResult(HRESULT hr)
{
    CString text = SystemMessage(static_cast<DWORD>(hr));
    CString result;
    // Without system text the result is the bare code, e.g. "0x80004005".
    if (!text.IsEmpty())
        result.Format("0x%08lX (%s)", static_cast<unsigned long>(hr), text.GetString());
    else
        result.Format("0x%08lX", static_cast<unsigned long>(hr));
    return result;
}

CString DescribeFailedCall(const ComError& error)
{
    CString text;
    text.Format("%s failed with %s", error.Operation().GetString(), DescribeHResult(error.Result()).GetString());
    return text;
}
