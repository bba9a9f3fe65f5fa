/*
 * Reads a file in caller-sized pieces through one open handle or descriptor. Open records the
 * file's size and whether it is a regular file, Read fills a buffer until it is full or the file
 * ends, and Close releases the handle. Open begins by closing, so each object holds at most one
 * file, and Fail closes before recording the system's reason. Pipes and other files that are not
 * regular open successfully with size 0 and IsRegular false.
 */
#include "tlmio/file_reader.h"

#ifdef _WIN32
#include <windows.h>

#include <string>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "tlmio/path_text.h"
#include "tlmio/system_error_text.h"

namespace tlmio {

// Closes the handle, so a failed Open leaves nothing open and no stale size.
FileOpenFailure FileReader::Fail(FileOpenFailure failure, int systemError)
{
    Close();
    m_reason = FileErrorText(systemError);
    return failure;
}

#ifdef _WIN32

namespace {

// Opens `path` to be read front to back, shared with writers and deleters.
HANDLE OpenForSequentialRead(const char* path, FileOpenFailure& failure, int& systemError)
{
    const std::wstring widePath = WideFromUtf8(path);
    HANDLE file = CreateFileW(widePath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file != INVALID_HANDLE_VALUE)
        return file;
    systemError = static_cast<int>(GetLastError());
    failure = FileOpenFailure::kCannotOpen;
    // Opening a folder fails with "access denied", which would send the user the wrong way.
    DWORD attributes = GetFileAttributesW(widePath.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        failure = FileOpenFailure::kIsFolder;
        systemError = 0;
    }
    return nullptr;
}

}  // namespace

FileOpenFailure FileReader::Open(const char* path)
{
    Close();
    m_reason.Empty();
    FileOpenFailure failure = FileOpenFailure::kNone;
    int systemError = 0;
    HANDLE file = OpenForSequentialRead(path, failure, systemError);
    // The helper returns null, not INVALID_HANDLE_VALUE, on failure, so testing for null is
    // enough.
    if (!file)
        return Fail(failure, systemError);
    m_handle = file;
    // Pipes, consoles and other handles that are not disk files stay open, but keep size 0 and
    // m_regular false.
    if (GetFileType(file) != FILE_TYPE_DISK)
        return FileOpenFailure::kNone;
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file, &size))
        return Fail(FileOpenFailure::kCannotRead, static_cast<int>(GetLastError()));
    m_size = static_cast<std::uint64_t>(size.QuadPart);
    m_regular = true;
    return FileOpenFailure::kNone;
}

bool FileReader::Read(unsigned char* into, std::size_t count, std::size_t& got)
{
    got = 0;
    while (got < count) {
        const std::size_t wanted = count - got;
        // ReadFile takes a DWORD count, so reads go in pieces of at most 2^30 bytes, and a count
        // above 4 GiB cannot wrap.
        const DWORD piece = static_cast<DWORD>(wanted < (DWORD(1) << 30) ? wanted : (DWORD(1) << 30));
        DWORD read = 0;
        if (!ReadFile(static_cast<HANDLE>(m_handle), into + got, piece, &read, nullptr)) {
            m_reason = WindowsErrorText(GetLastError());
            return false;
        }
        // Zero bytes read means the end of the file, so got stays below count.
        if (read == 0)
            break;
        got += read;
    }
    return true;
}

void FileReader::Close() noexcept
{
    if (m_handle)
        CloseHandle(static_cast<HANDLE>(m_handle));
    // Resetting every field lets Close be called again, and lets Open reuse the object.
    m_handle = nullptr;
    m_size = 0;
    m_regular = false;
}

#else

FileOpenFailure FileReader::Open(const char* path)
{
    Close();
    m_reason.Empty();
    // Stored at once, so that the Close inside Fail closes it on every later failure.
    m_fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (m_fd < 0)
        return Fail(FileOpenFailure::kCannotOpen, errno);
    struct stat info;
    if (::fstat(m_fd, &info) != 0)
        return Fail(FileOpenFailure::kCannotRead, errno);
    if (S_ISDIR(info.st_mode))
        return Fail(FileOpenFailure::kIsFolder, 0);
    // A pipe or device: it is open, but its size stays 0 and is only found by reading to the end.
    if (!S_ISREG(info.st_mode))
        return FileOpenFailure::kNone;
    m_size = static_cast<std::uint64_t>(info.st_size);
    m_regular = true;
#ifdef POSIX_FADV_SEQUENTIAL
    ::posix_fadvise(m_fd, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
    return FileOpenFailure::kNone;
}

bool FileReader::Read(unsigned char* into, std::size_t count, std::size_t& got)
{
    got = 0;
    while (got < count) {
        // Pipes can return fewer bytes than asked for, so the loop reads again until count is
        // reached or the file ends.
        const ssize_t read = ::read(m_fd, into + got, count - got);
        if (read < 0) {
            if (errno == EINTR)
                continue;
            // got still counts the bytes stored before the failure.
            m_reason = SystemErrorText(errno);
            return false;
        }
        if (read == 0)
            break;
        got += static_cast<std::size_t>(read);
    }
    return true;
}

void FileReader::Close() noexcept
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_size = 0;
    m_regular = false;
}

#endif

}  // namespace tlmio
