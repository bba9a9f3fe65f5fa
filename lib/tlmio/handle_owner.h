// Closes a Windows handle on every way out (Windows builds only). Both failure values of the
// system's calls, null and INVALID_HANDLE_VALUE, own nothing.
#pragma once

#ifdef _WIN32

#include <windows.h>

namespace tlmio {

class HandleOwner {
public:
    explicit HandleOwner(HANDLE handle) : m_handle(handle) {}
    ~HandleOwner()
    {
        if (m_handle && m_handle != INVALID_HANDLE_VALUE)
            CloseHandle(m_handle);
    }
    HandleOwner(const HandleOwner&) = delete;
    HandleOwner& operator=(const HandleOwner&) = delete;
    HANDLE Get() const { return m_handle; }

private:
    HANDLE m_handle;
};

}  // namespace tlmio

#endif
