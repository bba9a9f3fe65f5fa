#include "tlmio/system_error_text.h"

#include <cstring>
#include <memory>

#ifdef _WIN32
#include <windows.h>
#endif

namespace tlmio {

CString SystemErrorText(int errorNumber)
{
    return CString(std::strerror(errorNumber));
}

#ifdef _WIN32

namespace {

struct LocalFreer {
    void operator()(char* text) const { LocalFree(text); }
};

bool IsTrailer(char c)
{
    return c == '\r' || c == '\n' || c == ' ' || c == '.';
}

}  // namespace

CString WindowsErrorText(unsigned long code)
{
    char* text = nullptr;
    DWORD length =
        FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<LPSTR>(&text), 0, nullptr);
    const std::unique_ptr<char, LocalFreer> owner(text);
    while (text && length > 0 && IsTrailer(text[length - 1]))
        --length;
    CString result;
    if (text && length > 0)
        result = CString(text, static_cast<int>(length));
    else
        result.Format("system error %lu", code);
    return result;
}

#endif

}  // namespace tlmio
