/*
 * Shows a command's failure to the user and writes its text. Both ShowUserMessage overloads use
 * the same owner, icon and caption, and the caption is the product title, or the fallback before
 * one is built. The Describe functions share one opening sentence, naming the command, and then
 * add what is known of the cause.
 */
#include "product/UserMessage.h"

#include <windows.h>

#include "afx/WideText.h"
#include "afx/WinApp.h"
#include "com/ErrorInfoDescription.h"
#include "product/ProductIdentity.h"

void ShowUserMessage(const char* text)
{
    CWnd* owner = AfxGetThread()->GetMainWnd();
    // A thread without a main window gets a message box with no owner.
    MessageBoxA(owner ? owner->m_hWnd : nullptr, text, MessageCaption(), MB_OK | MB_ICONEXCLAMATION);
}

void ShowUserMessage(const wchar_t* text)
{
    CWnd* owner = AfxGetThread()->GetMainWnd();
    // The 8-bit caption is widened, because MessageBoxW takes only wide text.
    MessageBoxW(owner ? owner->m_hWnd : nullptr, text, AfxWideFromAnsi(MessageCaption()).c_str(),
                MB_OK | MB_ICONEXCLAMATION);
}

CString DescribeCommandFailure(const char* command, const ComError& error)
{
    CString text;
    text.Format("The %s command could not finish: %s.", command, DescribeFailedCall(error).GetString());
    CString hostReason = ErrorInfoDescription(error);
    // The host's own description follows after a blank line, and only when the error carries one.
    if (!hostReason.IsEmpty())
        text.AppendFormat("\n\n%s", hostReason.GetString());
    return text;
}

CString DescribeCommandOutOfMemory(const char* command)
{
    CString text;
    text.Format("The %s command could not finish: not enough memory.", command);
    return text;
}

CString DescribeCommandInterruption(const char* command, const char* reason)
{
    CString text;
    if (reason)
        text.Format("The %s command could not finish: %s.", command, reason);
    else
        text.Format("The %s command could not finish.", command);
    return text;
}
