/*
 * AtomicFile writes through a temporary file in the target's folder and renames it over the target
 * at Commit, so the target is unchanged until success. Open picks the mode: a path whose kind is
 * Other is written in place with m_direct set; otherwise a randomly named temporary is created and
 * listed as pending, so RemovePendingFiles can delete it. Write appends and advances m_position,
 * while Overwrite seeks back, writes and returns to m_position. Every failure goes through Fail,
 * whose Discard closes the file and deletes any temporary.
 */
#include "tlmio/atomic_file.h"

#include <cerrno>

#include "tlmio/3dm_uuid.h"
#include "tlmio/os_files.h"
#include "tlmio/pending_temp_files.h"
#include "tlmio/system_error_text.h"

namespace tlmio {

namespace {

// No single fwrite is given more than 64 MiB.
constexpr std::size_t kLargestWrite = std::size_t(64) << 20;
// Only a name clash leads to another attempt, up to 16 names in all.
constexpr int kTempNameAttempts = 16;

// Short, so that it fits wherever the target's own name fits.
std::string TempFileName()
{
    const Uuid id = NewRandomUuid();
    char name[32];
    // Twelve hex digits from six random bytes: 7 + 12 + 4 = 23 characters plus the terminator fit
    // in 32.
    std::snprintf(name, sizeof name, ".tlmio-%02x%02x%02x%02x%02x%02x.tmp", id.bytes[0], id.bytes[1], id.bytes[2],
                  id.bytes[3], id.bytes[4], id.bytes[5]);
    return name;
}

CString WriteErrorText(int errorNumber)
{
    // An errno of 0 means fwrite gave no reason.
    return errorNumber ? SystemErrorText(errorNumber) : CString("the system reported a write error");
}

}  // namespace

bool AtomicFile::Fail(CString& error, const char* reason)
{
    error.Format("Unable to write \"%s\": %s", m_path.c_str(), reason);
    Discard();
    return false;
}

bool AtomicFile::Open(const char* path, CString& error)
{
    // Discarding first drops any temporary left from an earlier Open on this object.
    Discard();
    m_path = path;
    m_position = 0;
    if (m_path.empty())
        return Fail(error, "no file name was given");

    int errorNumber = 0;
    const PathKind kind = QueryPathKind(path, errorNumber);
    if (kind == PathKind::Folder)
        return Fail(error, "the path names a folder, not a file");
    if (kind == PathKind::Other) {
        m_direct = true;
        m_file = OpenForWriting(path);
        if (!m_file)
            return Fail(error, SystemErrorText(errno));
        return true;
    }

    const std::string folder = FolderOfPath(m_path);
    // A path with no folder part uses ".", both for the check and in messages.
    const std::string shownFolder = folder.empty() ? "." : folder;
    CString reason;
    switch (QueryPathKind(shownFolder.c_str(), errorNumber)) {
        case PathKind::Folder:
            break;
        case PathKind::Missing:
            reason.Format("the folder \"%s\" does not exist", shownFolder.c_str());
            return Fail(error, reason);
        case PathKind::Unknown:
            reason.Format("the folder \"%s\" cannot be used (%s)", shownFolder.c_str(),
                          SystemErrorText(errorNumber).GetString());
            return Fail(error, reason);
        default:
            reason.Format("\"%s\" is not a folder", shownFolder.c_str());
            return Fail(error, reason);
    }

    for (int attempt = 0; attempt < kTempNameAttempts && !m_file; ++attempt) {
        m_tempPath = JoinPath(folder, TempFileName());
        // The target's path is passed only when it names an existing regular file.
        m_file = CreateNewFile(m_tempPath.c_str(), kind == PathKind::RegularFile ? path : nullptr, errorNumber);
        // Any error other than the name already existing stops the attempts.
        if (!m_file && !IsAlreadyExistsError(errorNumber))
            break;
    }
    if (!m_file) {
        m_tempPath.clear();
        reason.Format("cannot create a file in the folder \"%s\" (%s)", shownFolder.c_str(),
                      FileErrorText(errorNumber).GetString());
        return Fail(error, reason);
    }
    m_pendingEntry = ListPendingTempFile(m_tempPath);
    return true;
}

bool AtomicFile::WriteAll(const void* data, std::size_t size, CString& error)
{
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const std::size_t piece = size < kLargestWrite ? size : kLargestWrite;
        // Cleared so that a stale errno is not reported as the cause.
        errno = 0;
        if (std::fwrite(bytes, 1, piece, m_file) != piece)
            return Fail(error, WriteErrorText(errno));
        bytes += piece;
        size -= piece;
    }
    return true;
}

bool AtomicFile::Write(const void* data, std::size_t size, CString& error)
{
    if (!m_file)
        return Fail(error, "the file is not open");
    if (!WriteAll(data, size, error))
        return false;
    // The position advances only after every byte is written.
    m_position += size;
    return true;
}

bool AtomicFile::Overwrite(uint64_t offset, const void* data, std::size_t size, CString& error)
{
    if (!m_file)
        return Fail(error, "the file is not open");
    errno = 0;
    if (!SeekFile(m_file, offset))
        return Fail(error, WriteErrorText(errno));
    if (!WriteAll(data, size, error))
        return false;
    errno = 0;
    // Returning to m_position makes the next Write append at the end again.
    if (!SeekFile(m_file, m_position))
        return Fail(error, WriteErrorText(errno));
    return true;
}

bool AtomicFile::Commit(CString& error)
{
    if (!m_file)
        return Fail(error, "the file is not open");
    errno = 0;
    if (std::fflush(m_file) != 0)
        return Fail(error, WriteErrorText(errno));
    CString reason;
    // Devices have nothing to sync (and refuse it); a file must be on the disk before the rename.
    if (!m_direct && !FlushToDisk(m_file, reason))
        return Fail(error, reason);
    // Cleared before fclose so that, if the close fails, Discard does not close the handle a
    // second time.
    std::FILE* file = m_file;
    m_file = nullptr;
    errno = 0;
    if (std::fclose(file) != 0)
        return Fail(error, WriteErrorText(errno));
    if (!m_direct) {
        if (!RenameOver(m_tempPath.c_str(), m_path.c_str(), reason)) {
            CString text;
            text.Format("cannot move the written file into place (%s)", reason.GetString());
            return Fail(error, text);
        }
        // Unlisted only after the rename. If the rename fails, the temporary is still listed and
        // Discard removes it.
        UnlistPendingTempFile(m_pendingEntry);
        m_pendingEntry = -1;
        m_tempPath.clear();
    }
    m_direct = false;
    return true;
}

void AtomicFile::Discard()
{
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
    // In direct mode there is no temporary path, so the written file stays.
    if (!m_tempPath.empty()) {
        RemoveFile(m_tempPath.c_str());
        UnlistPendingTempFile(m_pendingEntry);
        m_pendingEntry = -1;
        m_tempPath.clear();
    }
    m_direct = false;
}

}  // namespace tlmio
