/*
 * Turns error codes into text: errno values through strerror, and Windows codes through the
 * system's message table, converted from wide text to the library's UTF-8.
 */
#include "tlmio/system_error_text.h"

#include <cstring>

#ifdef _WIN32
#include <string>

#include "com/SystemMessage.h"
#include "tlmio/path_text.h"
#endif

namespace tlmio {

CString SystemErrorText(int errorNumber)
{
    return CString(std::strerror(errorNumber));
}

#ifdef _WIN32

CString WindowsErrorText(unsigned long code)
{
    const std::wstring text = SystemMessageText<wchar_t>(code);
    CString result;
    // An empty message means the system has no text for this code.
    if (!text.empty())
        result = Utf8FromWide(text.c_str()).c_str();
    else
        result.Format("system error %lu", code);
    return result;
}

#endif

CString FileErrorText(int systemError)
{
    // 0 means no error, so there is no text.
    if (systemError == 0)
        return CString();
#ifdef _WIN32
    return WindowsErrorText(static_cast<unsigned long>(systemError));
#else
    return SystemErrorText(systemError);
#endif
}

}  // namespace tlmio
