#include "tests/kit/import_hooked_malloc.h"

#include <cstddef>

namespace wintest {

namespace {

using Malloc = void*(__cdecl*)(std::size_t);
Malloc g_realMalloc = nullptr;
bool g_failNextAllocation = false;

void* __cdecl FailingMalloc(std::size_t size)
{
    if (g_failNextAllocation) {
        g_failNextAllocation = false;
        return nullptr;
    }
    return g_realMalloc(size);
}

}  // namespace

NextAllocationFails::NextAllocationFails(HMODULE module)
    : m_interception(module, "msvcrt.dll", "malloc", reinterpret_cast<void*>(&FailingMalloc))
{
    g_realMalloc = reinterpret_cast<Malloc>(m_interception.Original());
    g_failNextAllocation = false;
}

NextAllocationFails::~NextAllocationFails()
{
    g_failNextAllocation = false;
}

void NextAllocationFails::Arm() noexcept
{
    g_failNextAllocation = true;
}

bool NextAllocationFails::Armed() const noexcept
{
    return g_failNextAllocation;
}

void NextAllocationFails::Disarm() noexcept
{
    g_failNextAllocation = false;
}

}  // namespace wintest
