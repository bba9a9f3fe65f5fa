// The system's own words for an error code, the one place the library asks for them, in the
// library's text (path_text.h).
#pragma once

#include "afx/CString.h"

namespace tlmio {

// The text of an errno value.
CString SystemErrorText(int errorNumber);

#ifdef _WIN32
// The text of a GetLastError code without the full stop and line break the system ends it with,
// as callers set it inside sentences of their own; "system error N" when the system has none.
CString WindowsErrorText(unsigned long code);
#endif

// The text of a file call's error: a GetLastError code on Windows, an errno value elsewhere;
// empty for 0.
CString FileErrorText(int systemError);

}  // namespace tlmio
