/*
 * Turns a ComError into error information set on the thread, naming the add-in as its source. It
 * returns the error's HRESULT whether or not that information could be set.
 */
#include "addin/HostCallGuard.h"

#include <oleauto.h>

#include "com/Bstr.h"
#include "com/ComPtr.h"

namespace {

constexpr char kErrorSource[] = "Pelorin for Solid Edge";

}  // namespace

HRESULT ReportComError(const ComError& error, REFIID iid)
{
    try {
        ComPtr<ICreateErrorInfo> create;
        if (FAILED(CreateErrorInfo(create.ReleaseAndGetAddressOf())))
            return error.Result();
        CString text;
        text.Format("%s: %s failed with %s", kErrorSource, error.Operation().GetString(),
                    DescribeHResult(error.Result()).GetString());
        // A non-empty further description drawn from the error follows the HRESULT's text after a
        // colon.
        CString hostReason = ErrorInfoDescription(error);
        if (!hostReason.IsEmpty())
            text.AppendFormat(": %s", hostReason.GetString());
        Bstr description(text);
        Bstr source(kErrorSource);
        create->SetGUID(iid);
        create->SetDescription(description.Get());
        create->SetSource(source.Get());
        ComPtr<IErrorInfo> info;
        // Only a successful query sets the information; otherwise the thread's is left as it was.
        if (SUCCEEDED(create.As(IID_IErrorInfo, info)))
            SetErrorInfo(0, info.Get());
    } catch (...) {
        // The HRESULT still reaches the host without its description.
    }
    return error.Result();
}
