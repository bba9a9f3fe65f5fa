// What the user sees of a command's failures: one modal message box captioned with the product title.
#pragma once

#include "afx/CString.h"
#include "com/ComError.h"

// MB_OK with the exclamation icon, owned by the thread's main window as the framework reports it.
void ShowUserMessage(const char* text);
// The same for a text that may name a path: every character of the path is shown.
void ShowUserMessage(const wchar_t* text);

// "The Export command could not finish: reading the host's version failed with 0x80004005 (...)."
CString DescribeCommandFailure(const char* command, const ComError& error);
// "The Export command could not finish: not enough memory."
CString DescribeCommandOutOfMemory(const char* command);
// "The Export command could not finish: REASON." or, with a null reason, "... could not finish."
CString DescribeCommandInterruption(const char* command, const char* reason);
