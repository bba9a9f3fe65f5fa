// Owners for memory that Windows hands out to be freed by a named function, one per kind.
#pragma once

#include <windows.h>
#include <objbase.h>

#include <memory>

struct CoTaskMemFreer {
    void operator()(void* memory) const noexcept { CoTaskMemFree(memory); }
};

struct LocalFreer {
    void operator()(void* memory) const noexcept { LocalFree(memory); }
};

// Memory from CoTaskMemAlloc or from a COM call that hands out task memory (StringFromCLSID).
template <class T>
using CoTaskMemPtr = std::unique_ptr<T, CoTaskMemFreer>;

// Memory from LocalAlloc or from a call that allocates with it (FormatMessage's own buffer).
template <class T>
using LocalMemPtr = std::unique_ptr<T, LocalFreer>;
