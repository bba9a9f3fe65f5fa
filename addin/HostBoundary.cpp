#include "addin/HostBoundary.h"

#include <oleauto.h>

#include "product/UserMessage.h"

namespace {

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
    SetErrorInfo(0, nullptr);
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
