// malloc as one module sees it, made to fail on request: the next allocation finds no memory, as
// when memory runs out for a moment (failing every one would starve the exception machinery itself).
#pragma once

#include <windows.h>

#include "tests/kit/import_hook.h"

namespace wintest {

class NextAllocationFails {
public:
    // Intercepts `module`'s msvcrt malloc for the object's lifetime; one such object at a time.
    explicit NextAllocationFails(HMODULE module);
    NextAllocationFails(const NextAllocationFails&) = delete;
    NextAllocationFails& operator=(const NextAllocationFails&) = delete;
    ~NextAllocationFails();

    bool Active() const noexcept { return m_interception.Active(); }
    void Arm() noexcept;          // the module's next allocation fails
    bool Armed() const noexcept;  // true while no allocation has failed since Arm
    void Disarm() noexcept;

private:
    ImportInterception m_interception;
};

}  // namespace wintest
