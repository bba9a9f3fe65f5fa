#include "com/SystemMessage.h"

#include "com/MemoryOwners.h"

namespace {

bool IsTrailer(char c)
{
    return c == '\r' || c == '\n' || c == ' ' || c == '.';
}

}  // namespace

CString SystemMessage(DWORD code)
{
    char* text = nullptr;
    DWORD length =
        FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    const LocalMemPtr<char> owner(text);
    while (text && length > 0 && IsTrailer(text[length - 1]))
        --length;
    if (!text || length == 0)
        return CString();
    return CString(text, static_cast<int>(length));
}
