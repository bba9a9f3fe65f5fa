#include "tlmio/file_reader.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "tlmio/system_error_text.h"

namespace tlmio {

FileBytesFailure FileReader::Fail(FileBytesFailure failure, int systemError)
{
    Close();
    m_reason = FileErrorText(systemError);
    return failure;
}

#ifdef _WIN32

FileBytesFailure FileReader::Open(const char* path)
{
    Close();
    m_reason.Empty();
    FileBytesFailure failure = FileBytesFailure::kNone;
    int systemError = 0;
    HANDLE file = OpenForSequentialRead(path, failure, systemError);
    if (!file)
        return Fail(failure, systemError);
    m_handle = file;
    if (GetFileType(file) != FILE_TYPE_DISK)
        return FileBytesFailure::kNone;
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file, &size))
        return Fail(FileBytesFailure::kCannotRead, static_cast<int>(GetLastError()));
    m_size = static_cast<std::uint64_t>(size.QuadPart);
    m_regular = true;
    return FileBytesFailure::kNone;
}

bool FileReader::Read(unsigned char* into, std::size_t count, std::size_t& got)
{
    got = 0;
    while (got < count) {
        const std::size_t wanted = count - got;
        const DWORD piece = static_cast<DWORD>(wanted < (DWORD(1) << 30) ? wanted : (DWORD(1) << 30));
        DWORD read = 0;
        if (!ReadFile(static_cast<HANDLE>(m_handle), into + got, piece, &read, nullptr)) {
            m_reason = WindowsErrorText(GetLastError());
            return false;
        }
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
    m_handle = nullptr;
    m_size = 0;
    m_regular = false;
}

#else

FileBytesFailure FileReader::Open(const char* path)
{
    Close();
    m_reason.Empty();
    m_fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (m_fd < 0)
        return Fail(FileBytesFailure::kCannotOpen, errno);
    struct stat info;
    if (::fstat(m_fd, &info) != 0)
        return Fail(FileBytesFailure::kCannotRead, errno);
    if (S_ISDIR(info.st_mode))
        return Fail(FileBytesFailure::kIsFolder, 0);
    if (!S_ISREG(info.st_mode))
        return FileBytesFailure::kNone;
    m_size = static_cast<std::uint64_t>(info.st_size);
    m_regular = true;
#ifdef POSIX_FADV_SEQUENTIAL
    ::posix_fadvise(m_fd, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
    return FileBytesFailure::kNone;
}

bool FileReader::Read(unsigned char* into, std::size_t count, std::size_t& got)
{
    got = 0;
    while (got < count) {
        const ssize_t read = ::read(m_fd, into + got, count - got);
        if (read < 0) {
            if (errno == EINTR)
                continue;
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
