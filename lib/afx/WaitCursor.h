// The framework's wait cursor: the system's busy cursor for the lifetime of the object, then
// the cursor that was showing before, on every way out. Put one around long work that runs
// without user interface, never around a dialog.
#pragma once

#include <windows.h>

class CWaitCursor {
public:
    CWaitCursor();
    ~CWaitCursor();
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;

private:
    HCURSOR m_previous;
};
