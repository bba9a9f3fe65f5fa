/*
 * Converts between the ANSI code page and UTF-16 with two calls each, one to size the result and
 * one to fill it, and splits the folder off a wide path.
 */
#include "afx/WideText.h"

#include <windows.h>

std::wstring AfxWideFromAnsi(const char* text)
{
    if (!text || !*text)
        return std::wstring();
    const int size = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (size <= 1)
        return std::wstring();
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text, -1, &wide[0], size);
    // The size counts the terminator, so dropping the last slot leaves only the characters.
    wide.resize(static_cast<std::size_t>(size - 1));
    return wide;
}

CString AfxAnsiFromWide(const wchar_t* text)
{
    if (!text || !*text)
        return CString();
    const int size = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1)
        return CString();
    std::string ansi(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, -1, &ansi[0], size, nullptr, nullptr);
    return CString(ansi.c_str(), size - 1);
}

std::wstring AfxFolderOfPathW(const std::wstring& path)
{
    const std::size_t last = path.find_last_of(L"\\/:");
    // The separator is kept: "C:\a\b.txt" gives "C:\a\" and "C:b.txt" gives "C:".
    return last == std::wstring::npos ? std::wstring() : path.substr(0, last + 1);
}
