/*
 * Converts 8-bit text to a new BSTR and back with the ANSI code page, throwing ComError when the
 * conversion or the allocation fails.
 */
#include "com/Bstr.h"

#include <windows.h>

#include "com/ComError.h"
#include "com/MemoryOwners.h"

Bstr::Bstr(const char* ansiText)
{
    const char* text = ansiText ? ansiText : "";
    int wideLength = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (wideLength <= 0)
        throw ComError(HRESULT_FROM_WIN32(GetLastError()), "converting a text for the host");
    // The size counts the terminator, so wideLength - 1 characters are allocated; the BSTR
    // supplies its own terminator.
    m_b = SysAllocStringLen(nullptr, static_cast<UINT>(wideLength - 1));
    if (!m_b)
        throw ComError(E_OUTOFMEMORY, "converting a text for the host");
    MultiByteToWideChar(CP_ACP, 0, text, -1, m_b, wideLength);
}

CString BstrToAnsi(BSTR text)
{
    if (!text)
        return CString();
    // Converting by the stored length converts no terminator, so the buffer holds exactly the
    // length characters that CString takes.
    int wideLength = static_cast<int>(SysStringLen(text));
    if (wideLength == 0)
        return CString();
    int length = WideCharToMultiByte(CP_ACP, 0, text, wideLength, nullptr, 0, nullptr, nullptr);
    if (length <= 0)
        return CString();
    CoTaskMemPtr<char> buffer(static_cast<char*>(CoTaskMemAlloc(static_cast<SIZE_T>(length))));
    if (!buffer)
        throw ComError(E_OUTOFMEMORY, "converting a text from the host");
    WideCharToMultiByte(CP_ACP, 0, text, wideLength, buffer.get(), length, nullptr, nullptr);
    return CString(buffer.get(), length);
}
