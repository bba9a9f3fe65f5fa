// malloc as one module sees it, made to fail on request: the next allocation finds no memory, as
// when memory runs out for a moment (failing every one would starve the exception machinery itself).
#pragma once

#include <windows.h>

#include <cstddef>

#include "tests/kit/import_recorder.h"

namespace test_kit {

// What the stand-in holds: the module's own malloc and whether the next call fails.
struct AllocationSwitch {
    void*(__cdecl* realMalloc)(std::size_t) = nullptr;
    bool failNext = false;
};

class NextAllocationFails {
public:
    // Intercepts `module`'s msvcrt malloc for the object's lifetime; one such object at a time.
    explicit NextAllocationFails(HMODULE module);

    bool Active() const noexcept { return m_recorder.Active(); }
    void Arm() noexcept { m_recorder.log().failNext = true; }          // the module's next allocation fails
    bool Armed() const noexcept { return m_recorder.log().failNext; }  // no allocation has failed since Arm
    void Disarm() noexcept { m_recorder.log().failNext = false; }

private:
    ImportRecorder<AllocationSwitch> m_recorder;
};

}  // namespace test_kit
