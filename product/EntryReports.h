// How the add-in's entries report a failure to the host (its COM methods) and to the user (its
// command handlers); GuardEntry (com/EntryGuard.h) runs an entry with one of them.
#pragma once

#include <windows.h>

#include "com/ComError.h"

// A method of one of the add-in's COM interfaces: a COM error becomes its HRESULT, a lack of
// memory E_OUTOFMEMORY, anything else E_UNEXPECTED. No error information describes it: the add-in
// object's InterfaceSupportsErrorInfo denies ISolidEdgeAddIn (its answers are the host's) and the
// sink has no ISupportErrorInfo, so a host that follows the protocol would never read any. The
// thread's error information is cleared instead, so that a host call's is not taken for ours.
struct ReportToHost {
    HRESULT ComFailure(const ComError& error) const noexcept;
    HRESULT OutOfMemory() const noexcept { return E_OUTOFMEMORY; }
    HRESULT Unexpected(const char*) const noexcept { return E_UNEXPECTED; }
};

// A command handler: the failure becomes one message box captioned with the product title, and
// the host's call of the command goes on.
class ReportToUser {
public:
    explicit ReportToUser(const char* command) : m_command(command) {}
    void ComFailure(const ComError& error) const noexcept;
    void OutOfMemory() const noexcept;
    void Unexpected(const char* reason) const noexcept;  // null when the failure has no text

private:
    const char* m_command;
};
