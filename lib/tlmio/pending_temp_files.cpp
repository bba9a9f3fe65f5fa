#include "tlmio/pending_temp_files.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace tlmio {

namespace {

// Outputs written at the same time (one per thread that writes); more are simply not listed.
constexpr int kEntries = 16;

// Each entry owns its path; whoever exchanges it for null owns it then.
std::atomic<char*> g_entries[kEntries];
static_assert(std::atomic<char*>::is_always_lock_free, "a signal handler may only use lock-free atomics");

void RemoveFile(const char* path)
{
#ifdef _WIN32
    std::remove(path);
#else
    unlink(path);  // async-signal-safe, unlike remove()
#endif
}

}  // namespace

int ListPendingTempFile(const std::string& path) noexcept
{
    char* copy = new (std::nothrow) char[path.size() + 1];
    if (!copy)
        return -1;
    std::memcpy(copy, path.c_str(), path.size() + 1);
    for (int entry = 0; entry < kEntries; ++entry) {
        char* empty = nullptr;
        if (g_entries[entry].compare_exchange_strong(empty, copy))
            return entry;
    }
    delete[] copy;
    return -1;
}

void UnlistPendingTempFile(int entry) noexcept
{
    if (entry < 0 || entry >= kEntries)
        return;
    delete[] g_entries[entry].exchange(nullptr);
}

void RemovePendingTempFiles() noexcept
{
    for (std::atomic<char*>& entry : g_entries) {
        char* path = entry.exchange(nullptr);
        if (path)
            RemoveFile(path);
    }
}

}  // namespace tlmio
