// The system's text for an error code, as FormatMessage gives it.
#pragma once

#include <windows.h>

#include <string>
#include <type_traits>

#include "afx/CString.h"
#include "com/MemoryOwners.h"

// The text without the line break, blanks and full stop the system ends it with, so that it
// reads inside a sentence; empty when the system has none. Header-only, so that TLMIO.dll's
// error texts follow the same rule without linking the add-in's COM support.
template <class Char>
std::basic_string<Char> SystemMessageText(DWORD code)
{
    constexpr DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    Char* text = nullptr;
    DWORD length;
    if constexpr (std::is_same_v<Char, wchar_t>)
        length = FormatMessageW(flags, nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    else
        length = FormatMessageA(flags, nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    const LocalMemPtr<Char> owner(text);
    auto isTrailer = [](Char c) { return c == Char('\r') || c == Char('\n') || c == Char(' ') || c == Char('.'); };
    while (text && length > 0 && isTrailer(text[length - 1]))
        --length;
    return text ? std::basic_string<Char>(text, length) : std::basic_string<Char>();
}

// The 8-bit text in the framework's string.
CString SystemMessage(DWORD code);
