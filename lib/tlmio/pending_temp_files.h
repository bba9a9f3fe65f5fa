// The temporary files of outputs being written, listed while they exist, so that a program
// ended by a signal (or on Windows a console control event) can remove them in its handler
// before it dies.
#pragma once

#include <string>

namespace tlmio {

// Lists `path`; returns its entry, or -1 when it could not be listed (every entry is taken or
// the path is longer than an entry holds: the file is then only not removed on a signal). The
// list lives in static storage, so listing allocates nothing and cannot fail a write.
int ListPendingTempFile(const std::string& path) noexcept;

// Takes entry `entry` (-1: none) off the list, once its file is gone or renamed.
void UnlistPendingTempFile(int entry) noexcept;

// Removes every listed file. Async-signal-safe on POSIX: it only changes atomic states and
// unlinks files. On Windows a file still open is removed once its last handle closes.
void RemovePendingTempFiles() noexcept;

}  // namespace tlmio
