/*
 * Converts the library's path text between UTF-8, wide text and, on Windows, the ANSI code page.
 * NextUtf8CodePoint decodes one sequence and WideFromUtf8 loops over it, building surrogate pairs
 * where wchar_t is 16 bits; Utf8FromWide goes back through AppendUtf8. The public CString
 * conversions chain these with the Windows code-page calls, and the noexcept ones turn a failed
 * allocation into empty text.
 */
#include "tlmio/path_text.h"

#include <cstdint>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#endif

namespace tlmio {

namespace {

// For example, 0xE9 is below 0x800, so it takes two bytes: 0xC0|3 gives 0xC3, and 0x80|0x29 gives
// 0xA9.
void AppendUtf8(std::string& text, uint32_t code)
{
    if (code < 0x80) {
        text += static_cast<char>(code);
    } else if (code < 0x800) {
        text += static_cast<char>(0xC0 | (code >> 6));
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        text += static_cast<char>(0xE0 | (code >> 12));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | (code >> 18));
        text += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    }
}

#ifdef _WIN32
std::wstring WideFromAnsi(const char* text, int length)
{
    if (length == 0)
        return std::wstring();
    // The first call, with no buffer, returns the wide length needed; the second fills a string of
    // exactly that size.
    const int size = MultiByteToWideChar(CP_ACP, 0, text, length, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text, length, &wide[0], size);
    return wide;
}

CString AnsiFromWide(const std::wstring& wide)
{
    if (wide.empty())
        return CString();
    const int length = static_cast<int>(wide.size());
    // As in WideFromAnsi, the first call sizes the buffer and the second fills it.
    const int size = WideCharToMultiByte(CP_ACP, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
    std::string ansi(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.data(), length, &ansi[0], size, nullptr, nullptr);
    return CString(ansi.data(), size);
}
#endif

}  // namespace

uint32_t NextUtf8CodePoint(const unsigned char*& s)
{
    const unsigned char lead = *s;
    // Counts the continuation bytes from the lead's high bits; -1 marks a stray continuation byte
    // or a lead that starts no sequence, and both are taken as one Latin-1 byte below.
    int extra = lead < 0x80             ? 0
                : (lead & 0xE0) == 0xC0 ? 1
                : (lead & 0xF0) == 0xE0 ? 2
                : (lead & 0xF8) == 0xF0 ? 3
                                        : -1;
    if (extra <= 0) {
        ++s;
        return lead;
    }
    // The lead keeps its low 6-extra bits: 5 bits for a two-byte sequence, 4 bits for three bytes
    // and 3 bits for four.
    uint32_t code = lead & (0x3F >> extra);
    for (int i = 1; i <= extra; ++i) {
        // A missing continuation byte stops the loop before it reads further, and so does the
        // terminating NUL.
        if ((s[i] & 0xC0) != 0x80) {
            ++s;
            return lead;
        }
        code = (code << 6) | (s[i] & 0x3F);
    }
    static const uint32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
    // Overlong forms, surrogates and values past U+10FFFF are refused, so each code point has one
    // encoding; C0 80 decodes to 0, below 0x80, and yields the lone byte 0xC0.
    if (code < kSmallest[extra] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) {
        ++s;
        return lead;
    }
    s += extra + 1;
    return code;
}

std::wstring WideFromUtf8(const char* text)
{
    std::wstring wide;
    for (const unsigned char* s = reinterpret_cast<const unsigned char*>(text ? text : ""); *s;) {
        const uint32_t code = NextUtf8CodePoint(s);
        // For example, 0x1F600 minus 0x10000 is 0xF600, which gives 0xD800+0x3D and 0xDC00+0x200,
        // so the pair is 0xD83D 0xDE00.
        if (sizeof(wchar_t) == 2 && code >= 0x10000) {
            wide += static_cast<wchar_t>(0xD800 + ((code - 0x10000) >> 10));
            wide += static_cast<wchar_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            wide += static_cast<wchar_t>(code);
        }
    }
    return wide;
}

std::string Utf8FromWide(const wchar_t* text)
{
    std::string utf8;
    for (const wchar_t* w = text ? text : L""; *w; ++w) {
        uint32_t code = static_cast<uint32_t>(*w);
        if (sizeof(wchar_t) == 2)
            code &= 0xFFFF;
        // A high surrogate followed by a low one joins into one code point and consumes both; when
        // w[1] is the NUL the check fails.
        if (code >= 0xD800 && code <= 0xDBFF && w[1] >= 0xDC00 && w[1] <= 0xDFFF) {
            code = 0x10000 + ((code - 0xD800) << 10) + (static_cast<uint32_t>(w[1]) - 0xDC00);
            ++w;
        } else if ((code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) {
            code = 0xFFFD;
        }
        AppendUtf8(utf8, code);
    }
    return utf8;
}

CString LibraryTextFromAnsi(CString text)
{
#ifdef _WIN32
    // The ANSI text reaches UTF-8 through wide text, because the code-page calls convert only to
    // and from UTF-16.
    const std::string utf8 = Utf8FromWide(WideFromAnsi(text.GetString(), text.GetLength()).c_str());
    return CString(utf8.c_str(), static_cast<int>(utf8.size()));
#else
    return text;
#endif
}

CString AnsiFromLibraryText(const CString& text) noexcept
{
    // Catches failed allocations in the conversions, so the noexcept function returns empty text
    // instead of ending the program.
    try {
#ifdef _WIN32
        return AnsiFromWide(WideFromUtf8(text));
#else
        return text;
#endif
    } catch (...) {
        return CString();
    }
}

std::wstring WideFromLibraryText(const CString& text) noexcept
{
    try {
        return WideFromUtf8(text);
    } catch (...) {
        return std::wstring();
    }
}

}  // namespace tlmio
