/*
 * Loads a whole file into memory. Open maps a regular file read-only when the system allows it,
 * and otherwise reads it into a growing malloc'd block, so pipes, devices and unmappable files
 * work too. m_mapped records which of the two Release must undo. Fail releases whatever was taken
 * before recording the system's reason, so a failed Open leaves the object empty. An empty regular
 * file succeeds with null data and size 0. Windows and POSIX each have their own Open and Release,
 * sharing ReadBuffer and Fail.
 */
#include "tlmio/file_bytes.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

#ifdef _WIN32
#include <windows.h>

#include <string>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "tlmio/handle_owner.h"
#include "tlmio/path_text.h"
#include "tlmio/system_error_text.h"

namespace tlmio {

namespace {

// A file longer than size_t can count is reported as kTooLarge instead of being cut short.
constexpr std::uint64_t kMaxAddressable = std::numeric_limits<std::size_t>::max();

// A growing malloc'd block for content that cannot be mapped.
class ReadBuffer {
public:
    ~ReadBuffer() { std::free(m_block); }
    // Room for at least `extra` more bytes; false when memory runs out.
    bool MakeRoom(std::size_t extra)
    {
        if (m_capacity - m_size >= extra)
            return true;
        // Refuses when size plus extra would overflow size_t.
        if (extra > std::numeric_limits<std::size_t>::max() - m_size)
            return false;
        std::size_t wanted = m_size + extra;
        // Doubles the capacity so that repeated growth stays cheap, and falls back to exactly the
        // needed size once doubling would overflow. For example, capacity 4, size 4 and extra 10
        // give wanted 14 and grown 8, so the new capacity is 14.
        std::size_t grown = m_capacity > std::numeric_limits<std::size_t>::max() / 2 ? wanted : m_capacity * 2;
        std::size_t capacity = grown > wanted ? grown : wanted;
        // When realloc fails it leaves the old block in place, and the destructor still frees it.
        void* block = std::realloc(m_block, capacity);
        if (!block)
            return false;
        m_block = static_cast<unsigned char*>(block);
        m_capacity = capacity;
        return true;
    }
    unsigned char* End() { return m_block + m_size; }
    std::size_t Room() const { return m_capacity - m_size; }
    void Grew(std::size_t count) { m_size += count; }
    std::size_t Size() const { return m_size; }
    // The caller takes over the block and must free it with free; the destructor then frees
    // nothing.
    unsigned char* Detach()
    {
        unsigned char* block = m_block;
        m_block = nullptr;
        return block;
    }

private:
    unsigned char* m_block = nullptr;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
};

// 1 MiB: the largest single ReadFile on Windows, and the growth step for reads of unknown length
// on POSIX.
constexpr std::size_t kReadChunk = std::size_t(1) << 20;

#ifndef _WIN32

// Closes a POSIX descriptor on every way out of Open; a negative value means there is nothing to
// close.
class DescriptorOwner {
public:
    explicit DescriptorOwner(int fd) : m_fd(fd) {}
    ~DescriptorOwner()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    DescriptorOwner(const DescriptorOwner&) = delete;
    DescriptorOwner& operator=(const DescriptorOwner&) = delete;
    int Get() const { return m_fd; }

private:
    int m_fd;
};

#endif

}  // namespace

// Releases first, so a failure never leaves earlier or partial content behind; systemError is 0
// where the system reported nothing.
FileBytesFailure FileBytes::Fail(FileBytesFailure failure, int systemError)
{
    Release();
    m_reason = FileErrorText(systemError);
    return failure;
}

#ifdef _WIN32

void* OpenForSequentialRead(const char* path, FileBytesFailure& failure, int& systemError)
{
    const std::wstring widePath = WideFromUtf8(path);
    HANDLE file = CreateFileW(widePath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file != INVALID_HANDLE_VALUE)
        return file;
    systemError = static_cast<int>(GetLastError());
    failure = FileBytesFailure::kCannotOpen;
    // Opening a folder fails with "access denied", which would send the user the wrong way.
    DWORD attributes = GetFileAttributesW(widePath.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        failure = FileBytesFailure::kIsFolder;
        systemError = 0;
    }
    return nullptr;
}

FileBytesFailure FileBytes::Open(const char* path)
{
    Release();
    m_reason.Empty();
    FileBytesFailure failure = FileBytesFailure::kNone;
    int systemError = 0;
    void* opened = OpenForSequentialRead(path, failure, systemError);
    if (!opened)
        return Fail(failure, systemError);
    // Owns the handle from here on, so every later return closes it; a mapped view stays valid
    // without it.
    HandleOwner file(opened);
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file.Get(), &size))
        return Fail(FileBytesFailure::kCannotRead, static_cast<int>(GetLastError()));
    if (static_cast<std::uint64_t>(size.QuadPart) > kMaxAddressable)
        return Fail(FileBytesFailure::kTooLarge, 0);
    const std::size_t byteCount = static_cast<std::size_t>(size.QuadPart);
    // Success with null Data() and Size() 0; nothing is mapped or allocated.
    if (byteCount == 0)
        return FileBytesFailure::kNone;

    {
        // Failing to map is not an error: the content is read into memory instead.
        HandleOwner mapping(CreateFileMappingA(file.Get(), nullptr, PAGE_READONLY, 0, 0, nullptr));
        if (mapping.Get()) {
            // The view keeps the mapping alive after its handle is closed.
            void* view = MapViewOfFile(mapping.Get(), FILE_MAP_READ, 0, 0, 0);
            if (view) {
                m_data = static_cast<const unsigned char*>(view);
                m_size = byteCount;
                // Tells Release to unmap this view rather than free it.
                m_mapped = true;
                return FileBytesFailure::kNone;
            }
        }
    }

    ReadBuffer buffer;
    // One allocation for the whole reported size, which never grows further because the loop stops
    // at byteCount.
    if (!buffer.MakeRoom(byteCount))
        return Fail(FileBytesFailure::kCannotRead, ERROR_NOT_ENOUGH_MEMORY);
    while (buffer.Size() < byteCount) {
        std::size_t wanted = byteCount - buffer.Size();
        // ReadFile takes a DWORD count, so reads go in pieces of at most kReadChunk.
        DWORD chunk = static_cast<DWORD>(wanted < kReadChunk ? wanted : kReadChunk);
        DWORD got = 0;
        if (!ReadFile(file.Get(), buffer.End(), chunk, &got, nullptr))
            return Fail(FileBytesFailure::kCannotRead, static_cast<int>(GetLastError()));
        if (got == 0)
            break;  // the file shrank while being read: keep what is there
        buffer.Grew(got);
    }
    // May be below the reported size if the file shrank during the read.
    m_size = buffer.Size();
    m_data = buffer.Detach();
    return FileBytesFailure::kNone;
}

void FileBytes::Release() noexcept
{
    // With no content m_data is null, and free of null does nothing.
    if (m_mapped)
        UnmapViewOfFile(m_data);
    else
        std::free(const_cast<unsigned char*>(m_data));
    m_data = nullptr;
    m_size = 0;
    m_mapped = false;
}

#else

FileBytesFailure FileBytes::Open(const char* path)
{
    Release();
    m_reason.Empty();
    // O_CLOEXEC keeps the descriptor from passing to programs started with exec.
    DescriptorOwner file(::open(path, O_RDONLY | O_CLOEXEC));
    if (file.Get() < 0)
        return Fail(FileBytesFailure::kCannotOpen, errno);
    struct stat info;
    if (::fstat(file.Get(), &info) != 0)
        return Fail(FileBytesFailure::kCannotRead, errno);
    // The folder check is made after fstat, because opening a folder read-only can succeed on
    // POSIX.
    if (S_ISDIR(info.st_mode))
        return Fail(FileBytesFailure::kIsFolder, 0);

    // The first allocation is 1 MiB for a pipe or device; a regular file that could not be mapped
    // gets its whole size instead.
    std::size_t sizeHint = kReadChunk;
    if (S_ISREG(info.st_mode)) {
        if (static_cast<std::uint64_t>(info.st_size) > kMaxAddressable)
            return Fail(FileBytesFailure::kTooLarge, 0);
        const std::size_t byteCount = static_cast<std::size_t>(info.st_size);
        if (byteCount == 0)
            return FileBytesFailure::kNone;
            // Both formats read every byte once, front to back: map it all in one go.
#ifdef MAP_POPULATE
        const int flags = MAP_PRIVATE | MAP_POPULATE;
#else
        const int flags = MAP_PRIVATE;
#endif
        void* view = ::mmap(nullptr, byteCount, PROT_READ, flags, file.Get(), 0);
        if (view != MAP_FAILED) {
            ::madvise(view, byteCount, MADV_SEQUENTIAL);
            m_data = static_cast<const unsigned char*>(view);
            m_size = byteCount;
            m_mapped = true;
            return FileBytesFailure::kNone;
        }
        // Mapping failed, so the file is read, with room made for all of it at once.
        sizeHint = byteCount;
    }

    // Pipes, devices and files that cannot be mapped: read until the end.
    ReadBuffer buffer;
    if (!buffer.MakeRoom(sizeHint))
        return Fail(FileBytesFailure::kCannotRead, ENOMEM);
    for (;;) {
        // When the buffer is full it grows by at least another kReadChunk before the next read.
        if (buffer.Room() == 0 && !buffer.MakeRoom(kReadChunk))
            return Fail(FileBytesFailure::kCannotRead, ENOMEM);
        ssize_t got = ::read(file.Get(), buffer.End(), buffer.Room());
        if (got < 0) {
            // A read interrupted by a signal is retried.
            if (errno == EINTR)
                continue;
            return Fail(FileBytesFailure::kCannotRead, errno);
        }
        // End of file: whatever has been read so far is the content.
        if (got == 0)
            break;
        buffer.Grew(static_cast<std::size_t>(got));
    }
    m_size = buffer.Size();
    m_data = buffer.Detach();
    return FileBytesFailure::kNone;
}

void FileBytes::Release() noexcept
{
    // munmap needs the mapped length, which is why m_size is cleared only afterwards.
    if (m_mapped)
        ::munmap(const_cast<unsigned char*>(m_data), m_size);
    else
        std::free(const_cast<unsigned char*>(m_data));
    m_data = nullptr;
    m_size = 0;
    m_mapped = false;
}

#endif

}  // namespace tlmio
