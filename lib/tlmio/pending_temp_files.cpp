#include "tlmio/pending_temp_files.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <windows.h>

#include "tlmio/path_text.h"
#else
#include <unistd.h>
#endif

namespace tlmio {

namespace {

// Outputs written at the same time (one per thread that writes); more are simply not listed.
constexpr int kEntries = 8;
constexpr std::size_t kLongestPath = 4095;

// An entry's path is read only in the state kListed, by whoever moves it on from there.
enum State : int { kFree, kFilling, kListed, kTaken };

struct Entry {
    std::atomic<int> state{kFree};
    char path[kLongestPath + 1];
};
Entry g_entries[kEntries];
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler may only use lock-free atomics");

bool Move(Entry& entry, int from, int to)
{
    return entry.state.compare_exchange_strong(from, to);
}

}  // namespace

int ListPendingTempFile(const std::string& path) noexcept
{
    if (path.size() > kLongestPath)
        return -1;
    for (int index = 0; index < kEntries; ++index) {
        Entry& entry = g_entries[index];
        if (Move(entry, kFree, kFilling)) {
            std::memcpy(entry.path, path.c_str(), path.size() + 1);
            entry.state.store(kListed);
            return index;
        }
    }
    return -1;
}

void UnlistPendingTempFile(int index) noexcept
{
    // A taken entry stays taken: its handler is removing the file, and the program ends.
    if (index >= 0 && index < kEntries)
        Move(g_entries[index], kListed, kFree);
}

void RemovePendingTempFiles() noexcept
{
    for (Entry& entry : g_entries) {
        if (!Move(entry, kListed, kTaken))
            continue;
#ifdef _WIN32
        // A console control handler's thread, where allocating is safe. The file, open for
        // writing, is created deletable: it goes once the program's handles close.
        try {
            DeleteFileW(WideFromUtf8(entry.path).c_str());
        } catch (...) {
        }
#else
        unlink(entry.path);  // async-signal-safe, unlike remove()
#endif
    }
}

}  // namespace tlmio
