// The library's own text for paths and failure texts: UTF-8 (on Windows; elsewhere a path's
// bytes as the system takes them). Wide text (UTF-16 on Windows, UTF-32 elsewhere) and the
// system's 8-bit code page are converted at the library's interface; its OS layer turns the
// UTF-8 back into the system's wide paths.
#pragma once

#include <cstdint>
#include <string>

#include "afx/CString.h"

namespace tlmio {

// The next code point of UTF-8 text at `s`, which it passes; a byte that starts no valid
// sequence is one Latin-1 character.
uint32_t NextUtf8CodePoint(const unsigned char*& s);
// Bytes that are not UTF-8 are taken as Latin-1, so any 8-bit text survives the trip.
std::wstring WideFromUtf8(const char* text);
// Unpaired surrogates become U+FFFD.
std::string Utf8FromWide(const wchar_t* text);

// The library's text of an 8-bit path in the system's code page (the ANSI code page on
// Windows); elsewhere the path itself.
CString LibraryTextFromAnsi(CString text);
// The library's text in the system's 8-bit code page (look-alikes or "?" for what it cannot
// hold), the empty text when there is no memory for it.
CString AnsiFromLibraryText(const CString& text) noexcept;
// The library's text as wide text, the empty text when there is no memory for it.
std::wstring WideFromLibraryText(const CString& text) noexcept;

}  // namespace tlmio
