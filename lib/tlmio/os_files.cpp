#include "tlmio/os_files.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "tlmio/handle_owner.h"
#include "tlmio/path_text.h"
#include "tlmio/system_error_text.h"

namespace tlmio {

namespace {

#ifdef _WIN32
bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}
constexpr char kSeparator = '\\';
#else
bool IsSeparator(char c)
{
    return c == '/';
}
constexpr char kSeparator = '/';
#endif

}  // namespace

PathKind QueryPathKind(const char* path, int& errorNumber)
{
    errorNumber = 0;
#ifdef _WIN32
    struct _stat64 info;
    if (_wstat64(WideFromUtf8(path).c_str(), &info) != 0) {
#else
    struct stat info;
    if (stat(path, &info) != 0) {
#endif
        errorNumber = errno;
        return errorNumber == ENOENT ? PathKind::Missing : PathKind::Unknown;
    }
    if (S_ISDIR(info.st_mode))
        return PathKind::Folder;
    return S_ISREG(info.st_mode) ? PathKind::RegularFile : PathKind::Other;
}

bool QueryFileId(const char* path, FileId& id)
{
#ifdef _WIN32
    // Opening for no access at all reads a file's identity even while others hold it open;
    // the backup flag lets the call open folders too.
    const HandleOwner file(CreateFileW(WideFromUtf8(path).c_str(), 0,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION info;
    if (file.Get() == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(file.Get(), &info))
        return false;
    id.volume = info.dwVolumeSerialNumber;
    id.index = (uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
#else
    struct stat info;
    if (stat(path, &info) != 0)
        return false;
    id.volume = uint64_t(info.st_dev);
    id.index = uint64_t(info.st_ino);
#endif
    return true;
}

bool NameSameFile(const char* path, const char* otherPath)
{
    FileId id, otherId;
    return QueryFileId(path, id) && QueryFileId(otherPath, otherId) && id == otherId;
}

std::string FolderOfPath(const std::string& path)
{
    std::size_t end = path.size();
    while (end > 0 && !IsSeparator(path[end - 1]))
        --end;
#ifdef _WIN32
    const bool hasDrive = path.size() >= 2 && path[1] == ':';
    if (end == 0)
        return hasDrive ? path.substr(0, 2) : std::string();
    if (hasDrive && end == 3)
        return path.substr(0, 3);  // the drive's root keeps its separator
#else
    if (end == 0)
        return std::string();
#endif
    if (end == 1)
        return path.substr(0, 1);  // the root
    return path.substr(0, end - 1);
}

std::string JoinPath(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return name;
    const char last = folder[folder.size() - 1];
    if (IsSeparator(last) || last == ':')
        return folder + name;
    return folder + kSeparator + name;
}

#ifdef _WIN32

std::FILE* CreateNewFile(const char* path, const char*, int& errorNumber)
{
    errorNumber = 0;
    const std::wstring widePath = WideFromUtf8(path);
    HANDLE handle = CreateFileW(widePath.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        errorNumber = static_cast<int>(GetLastError());
        return nullptr;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    std::FILE* file = fd < 0 ? nullptr : _fdopen(fd, "wb");
    if (!file) {
        // The runtime's descriptors or streams are used up; the new file goes again.
        errorNumber = ERROR_TOO_MANY_OPEN_FILES;
        if (fd < 0)
            CloseHandle(handle);
        else
            _close(fd);
        DeleteFileW(widePath.c_str());
    }
    return file;
}

bool IsAlreadyExistsError(int errorNumber)
{
    return errorNumber == ERROR_FILE_EXISTS || errorNumber == ERROR_ALREADY_EXISTS;
}

#else

std::FILE* CreateNewFile(const char* path, const char* likeFile, int& errorNumber)
{
    errorNumber = 0;
    const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        errorNumber = errno;
        return nullptr;
    }
    struct stat model;
    if (likeFile && stat(likeFile, &model) == 0)
        (void)fchmod(fd, model.st_mode & 07777);  // best effort: the default mode is fine too
    std::FILE* file = fdopen(fd, "wb");
    if (!file) {
        errorNumber = errno;
        close(fd);
        unlink(path);
    }
    return file;
}

bool IsAlreadyExistsError(int errorNumber)
{
    return errorNumber == EEXIST;
}

#endif

std::FILE* OpenForWriting(const char* path)
{
#ifdef _WIN32
    return _wfopen(WideFromUtf8(path).c_str(), L"wb");
#else
    return std::fopen(path, "wb");
#endif
}

bool RemoveFile(const char* path)
{
#ifdef _WIN32
    return _wremove(WideFromUtf8(path).c_str()) == 0;
#else
    return std::remove(path) == 0;
#endif
}

bool SeekFile(std::FILE* file, uint64_t offset)
{
#ifdef _WIN32
    return _fseeki64(file, static_cast<__int64>(offset), SEEK_SET) == 0;
#else
    return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
}

bool FlushToDisk(std::FILE* file, CString& reason)
{
#ifdef _WIN32
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    if (handle == INVALID_HANDLE_VALUE || !FlushFileBuffers(handle)) {
        reason = WindowsErrorText(GetLastError());
        return false;
    }
#else
    if (fsync(fileno(file)) != 0) {
        reason = SystemErrorText(errno);
        return false;
    }
#endif
    return true;
}

bool RenameOver(const char* source, const char* target, CString& reason)
{
#ifdef _WIN32
    if (!MoveFileExW(WideFromUtf8(source).c_str(), WideFromUtf8(target).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        reason = WindowsErrorText(GetLastError());
        return false;
    }
#else
    if (std::rename(source, target) != 0) {
        reason = SystemErrorText(errno);
        return false;
    }
#endif
    return true;
}

bool CurrentUtcTime(std::tm& time)
{
    const std::time_t now = std::time(nullptr);
#ifdef _WIN32
    return gmtime_s(&time, &now) == 0;
#else
    return gmtime_r(&now, &time) != nullptr;
#endif
}

}  // namespace tlmio
