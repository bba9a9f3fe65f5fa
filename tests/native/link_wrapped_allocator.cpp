/*
 * Counts, fails and follows every allocation made between Start and Stop. The wrapped C functions
 * and the replaced operators new and delete all pass through NextFails, which numbers each
 * allocation and decides whether it fails, and through Follow and Forget, which keep the list of
 * live blocks. All shared state lives in g_state behind a spin lock, so counting works across
 * threads. Outside a window, each call simply reaches the real allocator.
 */
#include "link_wrapped_allocator.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <new>

extern "C" {
void* __real_malloc(std::size_t size);
void* __real_calloc(std::size_t count, std::size_t size);
void* __real_realloc(void* block, std::size_t size);
void __real_free(void* block);
}

namespace link_wrapped_allocator {

namespace {

// The blocks made inside the window and not yet freed. A plain array: the sweep's operations
// are small, and following them must not allocate. Addresses are kept inverted, so that this
// list does not make leaked blocks look reachable to the leak checker.
constexpr int kMaxLive = 8192;

struct State {
    std::atomic_flag lock = ATOMIC_FLAG_INIT;
    bool active = false;
    Failure failure = Failure::kNone;
    // failAt is 1-based and is compared with the running allocation number.
    long failAt = 0;
    Window window;
    // Only the first window.stillLive entries are in use.
    std::uintptr_t live[kMaxLive];
};

State g_state;

// Spins on the flag until it is clear. No allocation happens while the lock is held, and it is
// never held across a call to the real allocator.
class Lock {
public:
    Lock()
    {
        while (g_state.lock.test_and_set(std::memory_order_acquire)) {
        }
    }
    ~Lock() { g_state.lock.clear(std::memory_order_release); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
};

// Counts one allocation; true when it is to fail.
bool NextFails()
{
    Lock lock;
    if (!g_state.active)
        return false;
    // Numbering restarts at 1 with each Start and includes failed attempts, so a failAt of k hits
    // the k-th attempt.
    const long number = ++g_state.window.allocations;
    const bool fails = (g_state.failure == Failure::kOne && number == g_state.failAt) ||
                       (g_state.failure == Failure::kFromThenOn && number >= g_state.failAt);
    g_state.window.failed += fails ? 1 : 0;
    return fails;
}

void Follow(void* block)
{
    Lock lock;
    if (!g_state.active || !block)
        return;
    // When the array is full, the block is not followed, and overflow tells the caller that
    // stillLive is no longer exact.
    if (g_state.window.stillLive == kMaxLive) {
        g_state.window.overflow = true;
        return;
    }
    g_state.live[g_state.window.stillLive++] = ~reinterpret_cast<std::uintptr_t>(block);
}

void Forget(void* block)
{
    Lock lock;
    if (!g_state.active || !block)
        return;
    const std::uintptr_t inverted = ~reinterpret_cast<std::uintptr_t>(block);
    // Blocks made before Start, or never followed, are not found here and are simply freed.
    for (long i = 0; i < g_state.window.stillLive; ++i) {
        if (g_state.live[i] == inverted) {
            // Removes the entry by moving the last entry into its slot, since the order of the
            // list does not matter.
            g_state.live[i] = g_state.live[--g_state.window.stillLive];
            return;
        }
    }
}

void* Allocate(std::size_t size)
{
    if (NextFails()) {
        // Failure is reported the way the real malloc reports it: a null pointer with errno set to
        // ENOMEM.
        errno = ENOMEM;
        return nullptr;
    }
    void* block = __real_malloc(size);
    Follow(block);
    return block;
}

void Free(void* block)
{
    Forget(block);
    __real_free(block);
}

}  // namespace

void Start(Failure failure, long failAt)
{
    Lock lock;
    g_state.failure = failure;
    g_state.failAt = failAt;
    // Each Start resets the counts and the live list left by the previous window.
    g_state.window = Window();
    g_state.active = true;
}

Window Stop()
{
    Lock lock;
    g_state.active = false;
    // Returns a copy, so the result stays valid after the next Start resets the state.
    return g_state.window;
}

}  // namespace link_wrapped_allocator

using link_wrapped_allocator::Allocate;
using link_wrapped_allocator::Free;

extern "C" {

void* __wrap_malloc(std::size_t size)
{
    return Allocate(size);
}

void* __wrap_calloc(std::size_t count, std::size_t size)
{
    if (link_wrapped_allocator::NextFails()) {
        errno = ENOMEM;
        return nullptr;
    }
    void* block = __real_calloc(count, size);
    link_wrapped_allocator::Follow(block);
    return block;
}

void* __wrap_realloc(void* block, std::size_t size)
{
    // realloc with a null block behaves as malloc and is counted as an allocation.
    if (!block)
        return Allocate(size);
    // A zero size frees the block without counting an allocation.
    if (size == 0) {
        Free(block);
        return nullptr;
    }
    if (link_wrapped_allocator::NextFails()) {
        errno = ENOMEM;
        return nullptr;  // the old block stays as it was
    }
    // On success the old address is forgotten and the new one followed, so a block made before
    // Start becomes followed here.
    void* moved = __real_realloc(block, size);
    if (moved) {
        link_wrapped_allocator::Forget(block);
        link_wrapped_allocator::Follow(moved);
    }
    return moved;
}

void __wrap_free(void* block)
{
    Free(block);
}

}  // extern "C"

// Operators new and delete replaced for the whole program, so that the standard library's
// containers, strings and futures fail too.
void* operator new(std::size_t size)
{
    // A zero-byte request gets one byte, so each call returns a distinct non-null pointer or
    // throws.
    void* block = Allocate(size ? size : 1);
    if (!block)
        throw std::bad_alloc();
    return block;
}

void* operator new[](std::size_t size)
{
    // The array forms share the paths of the single-object forms.
    return operator new(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return Allocate(size ? size : 1);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return Allocate(size ? size : 1);
}

void operator delete(void* block) noexcept
{
    Free(block);
}

void operator delete[](void* block) noexcept
{
    Free(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    Free(block);
}

void operator delete[](void* block, std::size_t) noexcept
{
    Free(block);
}

void operator delete(void* block, const std::nothrow_t&) noexcept
{
    Free(block);
}

void operator delete[](void* block, const std::nothrow_t&) noexcept
{
    Free(block);
}
