// What file output needs from the operating system: exclusive creation, flushing to the disk,
// replacing a file in one step and path syntax. Paths are the library's text (path_text.h):
// on Windows UTF-8, opened through the system's wide calls, so any name works.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

#include "afx/CString.h"

namespace tlmio {

enum class PathKind { Missing, RegularFile, Folder, Other, Unknown };

// What tells one file from another whatever path names it (relative or absolute, through a
// link, a second hard link, other letter case or a short name): the device and inode, or on
// Windows the volume's serial number and the file's index.
struct FileId {
    uint64_t volume = 0;
    uint64_t index = 0;
};
inline bool operator==(const FileId& a, const FileId& b)
{
    return a.volume == b.volume && a.index == b.index;
}
inline bool operator<(const FileId& a, const FileId& b)
{
    return a.volume != b.volume ? a.volume < b.volume : a.index < b.index;
}

// False when nothing that can be opened is at `path`.
bool QueryFileId(const char* path, FileId& id);

// Whether both paths name one existing file.
bool NameSameFile(const char* path, const char* otherPath);

// `errorNumber` is the errno of a failed query (Missing or Unknown), else 0.
PathKind QueryPathKind(const char* path, int& errorNumber);

// The folder part of `path` ("" for a bare file name) and a name joined to a folder.
std::string FolderOfPath(const std::string& path);
std::string JoinPath(const std::string& folder, const std::string& name);

// Creates `path` for binary writing, failing if it exists; `errorNumber` is then the system's
// code as FileErrorText takes it (GetLastError on Windows, errno elsewhere). The new file takes
// the permissions of `likeFile` when that is given and exists. On Windows it may be deleted while
// open (it goes when its last handle closes), so that a console control handler can remove it.
std::FILE* CreateNewFile(const char* path, const char* likeFile, int& errorNumber);
// Whether CreateNewFile failed because `path` exists.
bool IsAlreadyExistsError(int errorNumber);

// fopen(path, "wb") and remove(path) for the library's paths.
std::FILE* OpenForWriting(const char* path);
bool RemoveFile(const char* path);

bool SeekFile(std::FILE* file, uint64_t offset);

// Pushes written data through the system's caches to the disk.
bool FlushToDisk(std::FILE* file, CString& reason);

// Renames `source` to `target`, replacing a file at `target` in one step.
bool RenameOver(const char* source, const char* target, CString& reason);

bool CurrentUtcTime(std::tm& time);

}  // namespace tlmio
