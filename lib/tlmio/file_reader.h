// A file read front to back in pieces of the caller's size, its whole size known from the start.
#pragma once

#include <cstddef>
#include <cstdint>

#include "afx/CString.h"

namespace tlmio {

enum class FileOpenFailure {
    kNone,
    kCannotOpen,  // missing, no permission, ...: SystemReason() says which
    kIsFolder,
    kCannotRead,
};

class FileReader {
public:
    FileReader() = default;
    ~FileReader() { Close(); }
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    // Opens the file at `path` (the library's UTF-8 text). kNone with IsRegular()
    // false: it is a pipe or device, whose size is not known before it is read. On failure SystemReason() holds the
    // system's own text, if any.
    FileOpenFailure Open(const char* path);
    bool IsRegular() const noexcept { return m_regular; }
    // The size when it was opened.
    std::uint64_t Size() const noexcept { return m_size; }

    // Reads up to `count` bytes into `into`; `got` is 0 at the end of the file. False when the
    // system fails the read (SystemReason() says why).
    bool Read(unsigned char* into, std::size_t count, std::size_t& got);
    const CString& SystemReason() const noexcept { return m_reason; }

    void Close() noexcept;

private:
    FileOpenFailure Fail(FileOpenFailure failure, int systemError);

#ifdef _WIN32
    void* m_handle = nullptr;
#else
    int m_fd = -1;
#endif
    std::uint64_t m_size = 0;
    bool m_regular = false;
    CString m_reason;
};

}  // namespace tlmio
