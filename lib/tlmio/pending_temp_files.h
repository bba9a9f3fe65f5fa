// The temporary files of outputs being written, listed while they exist, so that a program
// ended by a signal can remove them in its handler before it dies.
#pragma once

#include <string>

namespace tlmio {

// Lists `path`; returns its entry, or -1 when it could not be listed (the list is full or
// memory is short: the file is then only not removed on a signal).
int ListPendingTempFile(const std::string& path) noexcept;

// Takes entry `entry` (-1: none) off the list, once its file is gone or renamed.
void UnlistPendingTempFile(int entry) noexcept;

// Removes every listed file and empties the list. Async-signal-safe: it only exchanges
// pointers and unlinks files; the list's memory is left to the ending process.
void RemovePendingTempFiles() noexcept;

}  // namespace tlmio
