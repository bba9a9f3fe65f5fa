#include "addin/HostBoundary.h"

#include <oleauto.h>

#include "com/Bstr.h"
#include "com/ComPtr.h"
#include "product/ProductIdentity.h"
#include "product/UserMessage.h"

namespace {

constexpr const char* kErrorSource = kProductName;

// Showing the message may fail in turn (no memory for its text); the host must still get its
// call back, so that failure ends here.
template <class Show>
void ShowSafely(Show&& show) noexcept
{
    try {
        show();
    } catch (...) {
    }
}

}  // namespace

HRESULT ReportToHost::ComFailure(const ComError& error) const noexcept
{
    try {
        ComPtr<ICreateErrorInfo> create;
        if (FAILED(CreateErrorInfo(create.ReleaseAndGetAddressOf())))
            return error.Result();
        CString text;
        text.Format("%s: %s", kErrorSource, DescribeFailedCall(error).GetString());
        CString hostReason = ErrorInfoDescription(error);
        if (!hostReason.IsEmpty())
            text.AppendFormat(": %s", hostReason.GetString());
        Bstr description(text);
        Bstr source(kErrorSource);
        create->SetGUID(m_iid);
        create->SetDescription(description.Get());
        create->SetSource(source.Get());
        ComPtr<IErrorInfo> info;
        if (SUCCEEDED(create.As(IID_IErrorInfo, info)))
            SetErrorInfo(0, info.Get());
    } catch (...) {
        // The HRESULT still reaches the host without its description.
    }
    return error.Result();
}

void ReportToUser::ComFailure(const ComError& error) const noexcept
{
    ShowSafely([&] { ShowUserMessage(DescribeCommandFailure(m_command, error)); });
}

void ReportToUser::OutOfMemory() const noexcept
{
    ShowSafely([&] {
        CString text;
        text.Format("The %s command could not finish: not enough memory.", m_command);
        ShowUserMessage(text);
    });
}

void ReportToUser::Unexpected(const char* reason) const noexcept
{
    ShowSafely([&] {
        CString text;
        if (reason)
            text.Format("The %s command could not finish: %s.", m_command, reason);
        else
            text.Format("The %s command could not finish.", m_command);
        ShowUserMessage(text);
    });
}
