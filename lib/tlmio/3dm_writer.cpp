/*
 * Writes meshes as a 3DM archive: it checks the request, builds the head in memory, streams each
 * mesh record into an AtomicFile, then writes the tail and end mark and patches the object table's
 * length. During a record the ChunkBuffer is redirected through RecordSink, so a large record
 * reaches the file in blocks. A sink write error is thrown as RecordSink::Failed and caught per
 * record. Any other exception is caught in Write3dmFileTuned and turned into the error text.
 */
#include "tlmio/3dm_writer.h"

#include <cstdlib>
#include <exception>
#include <new>

#include "pelorin_version.h"
#include "tlmio/3dm_archive_format.h"
#include "tlmio/3dm_chunk_buffer.h"
#include "tlmio/3dm_mesh_record.h"
#include "tlmio/3dm_model_sections.h"
#include "tlmio/atomic_file.h"
#include "tlmio/failure_text.h"
#include "tlmio/mesh_preview.h"
#include "tlmio/os_files.h"

namespace tlmio {

namespace {

constexpr char kLibraryName[] = "TLMIO";
constexpr char kLibraryDetails[] = "TLMIO mesh-file library";

// Returns the first non-empty of USER and USERNAME, or else the application's name.
const char* UserName(const TLM3DMProvenance& provenance)
{
    for (const char* variable : {"USER", "USERNAME"}) {
        const char* value = std::getenv(variable);
        if (value && *value)
            return value;
    }
    return provenance.applicationName.GetString();
}

// Sends the bytes of a record being built to the file, from the file's end when it starts.
class RecordSink final : public ChunkSink {
public:
    struct Failed {};

    // `m_start` is the file position when the sink is made; Patch offsets count from it.
    RecordSink(AtomicFile& file, CString& error) : m_file(file), m_start(file.Position()), m_error(error) {}
    void Append(const uint8_t* data, std::size_t size) override
    {
        // Append cannot return a failure, so it throws. By then `m_error` holds the reason, and
        // AtomicFile's own failure path has already discarded the temporary file.
        if (!m_file.Write(data, size, m_error))
            throw Failed();
    }
    void Patch(uint64_t offset, const void* data, std::size_t size) override
    {
        if (!m_file.Overwrite(m_start + offset, data, size, m_error))
            throw Failed();
    }

private:
    AtomicFile& m_file;
    uint64_t m_start;
    CString& m_error;
};

// Always returns false, so callers can write `return Fail(...)`.
bool Fail(CString& error, const char* path, const CString& reason)
{
    error.Format("Unable to write \"%s\": %s", path, reason.GetString());
    return false;
}

CString TooLargeText(const ArchiveFormat& format)
{
    CString text;
    text.Format("the file would be larger than 4 GiB, the limit of a version %d 3DM file; use version 50 or later",
                format.version);
    return text;
}

// Everything that can be refused before the file is touched.
bool CheckRequest(const ON_ClassArray<ON_Mesh>& meshes, const char* path, int options, const ArchiveFormat& format,
                  const TLM3DMProvenance& provenance, uint64_t maxFileSize, CString& error)
{
    CString reason;
    if (provenance.applicationName.IsEmpty())
        return Fail(error, path, "the application that writes the file is not named");
    // The rename would replace the source with the output: the model it was read from is lost.
    if (!provenance.sourcePath.IsEmpty() && NameSameFile(path, provenance.sourcePath)) {
        reason.Format("it is the file the meshes were read from, \"%s\", which would be lost; choose another name",
                      provenance.sourcePath.GetString());
        return Fail(error, path, reason);
    }
    // Only bit kNoPreview may be set: 0 and 1 pass, while 2 or 3 are refused.
    if ((options & ~TLM3DM::kNoPreview) != 0) {
        reason.Format("the options argument must be 0 or %d (no preview picture), not %d", TLM3DM::kNoPreview, options);
        return Fail(error, path, reason);
    }
    if (meshes.Count() == 0)
        return Fail(error, path, "there are no meshes to write");
    // Sum of each mesh's smallest possible record, kept in 64 bits. If even this lower bound
    // exceeds the limit, the request is refused before any file is created; the exact size is
    // checked after each record.
    uint64_t leastSize = 0;
    for (int i = 0; i < meshes.Count(); ++i) {
        CString why;
        if (!IsWritableMesh(meshes[i], why)) {
            reason.Format("mesh %d cannot be written: %s", i, why.GetString());
            return Fail(error, path, reason);
        }
        leastSize += MinimumMeshRecordSize(meshes[i]);
    }
    if (leastSize > maxFileSize)
        return Fail(error, path, TooLargeText(format));
    return true;
}

bool WriteArchive(const ON_ClassArray<ON_Mesh>& meshes, const char* path, int options, int version,
                  const TLM3DMProvenance& provenance, const detail::WriterTuning& tuning, CString& error)
{
    ArchiveFormat format;
    if (!FindArchiveFormat(version, format)) {
        CString reason;
        reason.Format("3DM archive version %d is not supported (supported: %s)", version,
                      SupportedArchiveVersionsText());
        return Fail(error, path, reason);
    }
    // A tuning limit of 0 means the archive version's own limit.
    const uint64_t maxFileSize = tuning.maxFileSize ? tuning.maxFileSize : format.maxFileSize;
    if (!CheckRequest(meshes, path, options, format, provenance, maxFileSize, error))
        return false;

    std::tm savedAt;
    if (!CurrentUtcTime(savedAt))
        return Fail(error, path, "the system clock cannot be read");
    // With kNoPreview the preview is an empty image, which ModelHead takes as no picture. `head`
    // points at this local, which lives until the head is built.
    const RgbImage preview = (options & TLM3DM::kNoPreview) ? RgbImage() : RenderPreview(meshes);
    const ModelHead head{provenance, UserName(provenance), savedAt, NewRandomUuid(), &preview};

    ChunkBuffer buffer(format.eightByteValues);
    AppendModelHead(buffer, format, head);
    // The object table is written record by record: its length is filled in at the end.
    const std::size_t objectTableOffset = buffer.Size();
    buffer.U32(typecode::kObjectTable);
    buffer.ChunkValue(0);

    // The tail is built before any mesh is written, so its size is known to the limit check after
    // each record. `objectTableEnd` marks the end of the end-of-table chunk, which closes the
    // object table and so counts in its length.
    ChunkBuffer tail(format.eightByteValues);
    tail.ShortChunk(typecode::kEndOfTable, 0);
    const std::size_t objectTableEnd = tail.Size();
    AppendModelTail(tail, format);
    const uint64_t tailSize = tail.Size() + uint64_t(format.EndMarkSize());

    AtomicFile file;
    if (!file.Open(path, error) || !file.Write(buffer.Data(), buffer.Size(), error))
        return false;
    for (int i = 0; i < meshes.Count(); ++i) {
        // A record goes to the file as it is built: the writer holds a block of it, not all.
        RecordSink sink(file, error);
        // A tuning of 0 held bytes is raised to 1.
        buffer.SendTo(&sink, tuning.heldRecordBytes ? tuning.heldRecordBytes : 1);
        try {
            BuildMeshRecord(buffer, meshes[i], format, NewRandomUuid(), kMeshLayerIndex, tuning);
        } catch (const RecordSink::Failed&) {
            return false;  // `error` says why; `file` removes what was written
        }
        buffer.SendTo(nullptr, 0);
        // For example, with a limit of 4 GiB, the records written so far, this record and the tail
        // must together stay within it, or the write stops.
        if (file.Position() + buffer.Size() + tailSize > maxFileSize)
            return Fail(error, path, TooLargeText(format));  // `file` removes what was written
        if (!file.Write(buffer.Data(), buffer.Size(), error))
            return false;
    }
    // Length of the table's contents, after its chunk header, through the end-of-table chunk. For
    // example, if the table starts at 1000 with an 8-byte header and the records end at 5000, a
    // 12-byte end-of-table chunk gives 5000 + 12 − 1008 = 4004.
    const uint64_t objectTableLength =
        file.Position() + objectTableEnd - (objectTableOffset + uint64_t(format.ChunkHeaderSize()));
    // The emptied buffer encodes only the length value, in the format's width. The end mark is
    // told the offset where it starts: the end of the records plus the tail built so far.
    buffer.Clear();
    AppendEndMark(tail, format, file.Position() + tail.Size());
    buffer.ChunkValue(static_cast<int64_t>(objectTableLength));
    // The length is patched after the tail is written, since Overwrite returns to the end. Commit
    // comes last, so a failure at any step leaves the target untouched.
    return file.Write(tail.Data(), tail.Size(), error) &&
           file.Overwrite(objectTableOffset + 4, buffer.Data(), buffer.Size(), error) && file.Commit(error);
}

}  // namespace

// The application URL stays empty.
TLM3DMProvenance LibraryProvenance()
{
    TLM3DMProvenance provenance;
    provenance.applicationName = kLibraryName;
    provenance.applicationVersion = PELORIN_VERSION_TEXT;
    provenance.applicationDetails = kLibraryDetails;
    return provenance;
}

bool Write3dmFile(const ON_ClassArray<ON_Mesh>& meshes, const char* path, int options, int version,
                  const TLM3DMProvenance& provenance, CString& error)
{
    return detail::Write3dmFileTuned(meshes, path, options, version, provenance, detail::WriterTuning(), error);
}

bool Write3dmFile(const ON_ClassArray<ON_Mesh>& meshes, const char* path, int options, int version, CString& error)
{
    return Write3dmFile(meshes, path, options, version, LibraryProvenance(), error);
}

namespace detail {

bool Write3dmFileTuned(const ON_ClassArray<ON_Mesh>& meshes, const char* path, int options, int version,
                       const TLM3DMProvenance& provenance, const WriterTuning& tuning, CString& error)
{
    // A null path becomes empty so that messages can print it; an empty name is refused when the
    // file is opened.
    if (!path)
        path = "";
    // Failures are results with a text, whatever raised them; the temporary file has been
    // removed by the time a throw gets here.
    try {
        return WriteArchive(meshes, path, options, version, provenance, tuning, error);
    } catch (const std::bad_alloc&) {
        FormatFailure(error, "Unable to write \"%s\": not enough memory", path);
    } catch (const std::exception& e) {
        FormatFailure(error, "Unable to write \"%s\": %s", path, e.what());
    }
    return false;
}

}  // namespace detail

}  // namespace tlmio
