/*
 * Sets or copies failure texts without letting an out-of-memory exception escape.
 */
#include "tlmio/failure_text.h"

#include <cstdarg>

namespace tlmio {

void FormatFailure(CString& text, const char* format, ...) noexcept
{
    va_list args;
    va_start(args, format);
    try {
        text.FormatV(format, args);
    } catch (...) {
        // Without memory the text is emptied rather than left holding an earlier failure.
        text.Empty();
    }
    va_end(args);
}

CString CopyFailure(const CString& text) noexcept
{
    try {
        return text;
    } catch (...) {
        return CString();
    }
}

}  // namespace tlmio
