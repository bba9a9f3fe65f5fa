/*
 * Converts text between UTF-8 and the system's wide UTF-16 with the Windows conversion calls, and
 * turns wmain's wide arguments into a UTF-8 argv.
 */
#include "tests/kit/wide_text.h"

#include <windows.h>

namespace test_kit {

std::wstring Wide(const std::string& utf8)
{
    if (utf8.empty())
        return std::wstring();
    // The first call, with a null buffer, only measures; the second fills a string of exactly that
    // length.
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &wide[0], length);
    return wide;
}

std::string Utf8(const std::wstring& wide)
{
    // Empty input returns early, as the conversion calls take no zero-length input.
    if (wide.empty())
        return std::string();
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), &utf8[0], length, nullptr, nullptr);
    return utf8;
}

std::string Utf8(const wchar_t* wide)
{
    return wide ? Utf8(std::wstring(wide)) : std::string();
}

Utf8Arguments::Utf8Arguments(int argc, wchar_t** argv)
{
    for (int i = 0; i < argc; ++i)
        m_texts.push_back(Utf8(argv[i]));
    // Pointers are taken only once every text is in m_texts: pushing texts later could reallocate
    // and move their buffers.
    for (std::string& text : m_texts)
        m_pointers.push_back(&text[0]);
    // The trailing null ends the array as a C main's argv is ended.
    m_pointers.push_back(nullptr);
}

}  // namespace test_kit
