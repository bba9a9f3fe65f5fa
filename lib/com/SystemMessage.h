// The system's text for an error code, as FormatMessage gives it.
#pragma once

#include <windows.h>

#include "afx/CString.h"

// The text without its trailing line break, blanks and full stop, so that it reads inside a
// sentence; empty when the system has none.
CString SystemMessage(DWORD code);
