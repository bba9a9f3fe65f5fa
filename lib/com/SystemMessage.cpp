/*
 * Wraps the trimmed 8-bit text from SystemMessageText in a CString, passing its length explicitly.
 */
#include "com/SystemMessage.h"

CString SystemMessage(DWORD code)
{
    const std::string text = SystemMessageText<char>(code);
    return CString(text.c_str(), static_cast<int>(text.size()));
}
