#include "tlmio/system_error_text.h"

#include <cstring>
#include <memory>

#ifdef _WIN32
#include <windows.h>

#include <string>

#include "tlmio/path_text.h"
#endif

namespace tlmio {

CString SystemErrorText(int errorNumber)
{
    return CString(std::strerror(errorNumber));
}

#ifdef _WIN32

namespace {

struct LocalFreer {
    void operator()(wchar_t* text) const { LocalFree(text); }
};

bool IsTrailer(wchar_t c)
{
    return c == L'\r' || c == L'\n' || c == L' ' || c == L'.';
}

}  // namespace

CString WindowsErrorText(unsigned long code)
{
    wchar_t* text = nullptr;
    DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    const std::unique_ptr<wchar_t, LocalFreer> owner(text);
    while (text && length > 0 && IsTrailer(text[length - 1]))
        --length;
    CString result;
    if (text && length > 0)
        result = Utf8FromWide(std::wstring(text, length).c_str()).c_str();
    else
        result.Format("system error %lu", code);
    return result;
}

#endif

CString FileErrorText(int systemError)
{
    if (systemError == 0)
        return CString();
#ifdef _WIN32
    return WindowsErrorText(static_cast<unsigned long>(systemError));
#else
    return SystemErrorText(systemError);
#endif
}

}  // namespace tlmio
