#include "product/EntryReports.h"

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
    ShowSafely([&] { ShowUserMessage(DescribeCommandOutOfMemory(m_command)); });
}

void ReportToUser::Unexpected(const char* reason) const noexcept
{
    ShowSafely([&] { ShowUserMessage(DescribeCommandInterruption(m_command, reason)); });
}
