#include "tests/kit/import_hooked_malloc.h"

namespace test_kit {

namespace {

void* __cdecl FailingMalloc(std::size_t size)
{
    AllocationSwitch& state = *ImportRecorder<AllocationSwitch>::Live();
    if (state.failNext) {
        state.failNext = false;
        return nullptr;
    }
    return state.realMalloc(size);
}

}  // namespace

NextAllocationFails::NextAllocationFails(HMODULE module)
    : m_recorder({{"msvcrt.dll", "malloc", reinterpret_cast<void*>(&FailingMalloc)}})
{
    // Known before the hook is in place, which may itself allocate.
    m_recorder.log().realMalloc = reinterpret_cast<void*(__cdecl*)(std::size_t)>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("msvcrt.dll"), "malloc")));
    m_recorder.Install(module);
}

}  // namespace test_kit
