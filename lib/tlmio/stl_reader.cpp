/*
 * Reads STL from memory or a file into one mesh per solid, streaming the input block by block
 * rather than holding it whole. ReadStlInput reads the head, picks the format and hands a
 * BinarySource or an AsciiSource to ReadBatches. ReadBatches takes filled Batches, either from a
 * BatchPipe that fills them on a second thread or by calling the source itself, and passes them to
 * a MeshAssembler. The assembler welds the facets between solid marks with an StlWelder and builds
 * each solid's mesh when that solid's end mark arrives. Failures become error texts, and
 * exceptions are caught in ReadStl and ReadStlFile.
 */
#include "tlmio/stl_reader.h"

#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "tlmio/failure_text.h"
#include "tlmio/file_reader.h"
#include "tlmio/stl_ascii.h"
#include "tlmio/stl_format.h"
#include "tlmio/stl_mesh_builder.h"
#include "tlmio/stl_weld.h"

namespace tlmio {

namespace {

using ull = unsigned long long;

// What the first word and a binary header need, and what an error text about a damaged binary
// file quotes: a file that begins with this much whitespace is not taken for ASCII.
constexpr std::size_t kHeadSize = 4096;
// A solid whose size is not known starts its arrays this small; they double as it grows.
constexpr std::size_t kFirstAsciiFacets = std::size_t(1) << 14;
// Typical exporters write 200 to 300 bytes per ASCII facet.
constexpr std::size_t kTypicalBytesPerFacet = 200;

// The bytes of an STL file, front to back.
class StlInput {
public:
    virtual ~StlInput() = default;
    virtual std::uint64_t Size() const = 0;
    // `got` is less than `count` only at the end. False when the system fails the read.
    virtual bool Read(unsigned char* into, std::size_t count, std::size_t& got) = 0;
    // Only a file has a system reason to give; by default the text is empty.
    virtual CString Reason() const { return CString(); }
};

class MemoryInput final : public StlInput {
public:
    MemoryInput(const unsigned char* data, std::size_t size) : m_data(data), m_size(size) {}
    std::uint64_t Size() const override { return m_size; }
    bool Read(unsigned char* into, std::size_t count, std::size_t& got) override
    {
        // Clamps the read to what is left. Once everything is read, got is 0 and the call still
        // succeeds, which callers take as the end.
        got = count < m_size - m_read ? count : m_size - m_read;
        if (got)
            std::memcpy(into, m_data + m_read, got);
        m_read += got;
        return true;
    }

private:
    const unsigned char* m_data;
    std::size_t m_size;
    std::size_t m_read = 0;
};

class FileInput final : public StlInput {
public:
    explicit FileInput(FileReader& file) : m_file(file) {}
    std::uint64_t Size() const override { return m_file.Size(); }
    bool Read(unsigned char* into, std::size_t count, std::size_t& got) override
    {
        return m_file.Read(into, count, got);
    }
    CString Reason() const override { return m_file.SystemReason(); }

private:
    FileReader& m_file;
};

// The head already read for the format, then the rest of the input.
class ResumedInput {
public:
    // `rest` must already stand just past the head's bytes. The head is replayed first, then
    // `rest` is read from wherever it stands.
    ResumedInput(const unsigned char* head, std::size_t headSize, StlInput& rest)
        : m_head(head), m_headSize(headSize), m_rest(rest)
    {
    }
    bool Read(unsigned char* into, std::size_t count, std::size_t& got)
    {
        got = 0;
        if (m_headRead < m_headSize) {
            // The head is served first. Example: with a 4096-byte head and count 1000, four calls
            // are served from the head alone, and the fifth takes 96 head bytes and 904 from
            // `rest`.
            got = count < m_headSize - m_headRead ? count : m_headSize - m_headRead;
            std::memcpy(into, m_head + m_headRead, got);
            m_headRead += got;
            if (got == count)
                return true;
        }
        std::size_t more = 0;
        const bool ok = m_rest.Read(into + got, count - got, more);
        got += more;
        // `got` includes the head bytes, so a short read from `rest` shows up as got < count, the
        // end of the input.
        return ok;
    }
    CString Reason() const { return m_rest.Reason(); }

private:
    const unsigned char* m_head;
    std::size_t m_headSize;
    std::size_t m_headRead = 0;
    StlInput& m_rest;
};

// kShrunk: a binary file ran out before the facets its header announced.
enum class BatchFailure { kNone, kRead, kAscii, kShrunk };

// One block's facets on their way from the file to welding, with the solids that begin and end
// among them.
struct Batch {
    struct SolidMark {
        std::size_t facet;  // the index in the batch before which the solid begins or ends
        bool begins;
    };

    ON_SimpleArray<unsigned char> records;  // binary facet records, or
    ON_SimpleArray<StlFacet> parsed;        // ASCII facets
    ON_SimpleArray<ON_3fVector> normals;    // one per facet, once computed
    bool normalsDone = false;
    ON_SimpleArray<SolidMark> marks;
    std::uint64_t bytesRead = 0;  // of the whole input, after this batch
    bool last = false;
    BatchFailure failure = BatchFailure::kNone;
    StlAsciiError asciiError;
    CString readReason;
    std::exception_ptr exception;

    // Keeps each array's capacity for the next fill. `normals` is not cleared, because
    // ComputeNormals sets its count again.
    void Reset()
    {
        records.SetCount(0);
        parsed.SetCount(0);
        normalsDone = false;
        marks.SetCount(0);
        last = false;
        failure = BatchFailure::kNone;
    }
    // Frees the memory outright, once no more batches will be filled.
    void Free()
    {
        records.Destroy();
        parsed.Destroy();
        normals.Destroy();
        marks.Destroy();
    }
    // A batch that stops is the last one the producer fills.
    bool Stops() const { return last || failure != BatchFailure::kNone || exception; }
    // Binary records lie 50 bytes apart and unaligned, parsed ASCII facets 48 apart. An empty
    // binary batch falls to the parsed branch, which is then empty too, so the count is 0.
    StlFacetView Facets() const
    {
        StlFacetView view;
        if (records.Count() > 0) {
            view.first = records.Array();
            view.stride = kBinaryFacetSize;
            view.count = static_cast<std::size_t>(records.Count()) / kBinaryFacetSize;
        } else {
            view.first = reinterpret_cast<const unsigned char*>(parsed.Array());
            view.stride = sizeof(StlFacet);
            view.count = static_cast<std::size_t>(parsed.Count());
        }
        return view;
    }
    // Large binary files get their normals here, in BinarySource, on the pipe's thread when there
    // is one. All other batches get them in MeshAssembler::Take on the caller's thread.
    void ComputeNormals()
    {
        const StlFacetView facets = Facets();
        normals.SetCount(static_cast<int>(facets.count));
        ComputeFaceNormals(facets, normals.Array());
        normalsDone = true;
    }
};

// Fills batches from the input, one block at a time.
class BatchSource {
public:
    virtual ~BatchSource() = default;
    virtual void Next(Batch& batch) = 0;
    virtual void Free() {}  // gives back what reading needed, once it is over
};

class BinarySource final : public BatchSource {
public:
    // m_perBatch is at least 1, so even a block smaller than one record reads one facet per batch.
    // Example: a 1 MiB block gives 1048576 / 50 = 20971 facets per batch.
    BinarySource(StlInput& input, std::size_t facetCount, std::size_t blockSize, bool computeNormals)
        : m_input(input), m_remaining(facetCount),
          m_perBatch(blockSize / kBinaryFacetSize ? blockSize / kBinaryFacetSize : 1), m_computeNormals(computeNormals)
    {
    }

    void Next(Batch& batch) override
    {
        batch.Reset();
        // The first call records that the preamble has already been read, and opens the file's
        // single solid before its first facet.
        if (m_bytesRead == 0) {
            m_bytesRead = kBinaryPreambleSize;
            batch.marks.Append(Batch::SolidMark{0, true});
        }
        // For a header announcing no facets, count is 0: the read asks for nothing, and the batch
        // only begins and ends the solid.
        const std::size_t count = m_remaining < m_perBatch ? m_remaining : m_perBatch;
        batch.records.SetCount(static_cast<int>(count * kBinaryFacetSize));
        std::size_t got = 0;
        if (!m_input.Read(batch.records.Array(), count * kBinaryFacetSize, got)) {
            batch.failure = BatchFailure::kRead;
            batch.readReason = m_input.Reason();
            return;
        }
        // Only complete facets count, for the truncation message.
        m_read += got / kBinaryFacetSize;
        m_bytesRead += got;
        if (got < count * kBinaryFacetSize) {
            batch.failure = BatchFailure::kShrunk;  // the file shrank while being read
            batch.bytesRead = m_read;               // complete facets
            return;
        }
        m_remaining -= count;
        batch.bytesRead = m_bytesRead;
        // The end mark at `count` closes the solid after this batch's facets, and `last` stops the
        // producer.
        if (m_remaining == 0) {
            batch.marks.Append(Batch::SolidMark{count, false});
            batch.last = true;
        }
        if (m_computeNormals)
            batch.ComputeNormals();
    }

private:
    StlInput& m_input;
    std::size_t m_remaining;
    std::size_t m_perBatch;
    bool m_computeNormals;
    std::uint64_t m_bytesRead = 0;
    std::uint64_t m_read = 0;
};

// Puts what the scanner reads into the batch being filled.
class BatchSink final : public StlAsciiSink {
public:
    // Must be set before each scan, so that facets and marks land in the batch being filled.
    void Fill(Batch& batch) { m_batch = &batch; }
    void BeginSolid() override { Mark(true); }
    void Facet(const StlFacet& facet) override { m_batch->parsed.Append(facet); }
    void EndSolid() override { Mark(false); }

private:
    void Mark(bool begins)
    {
        // A mark records how many facets the batch holds so far, so a solid's bounds fall between
        // facets of this batch.
        m_batch->marks.Append(Batch::SolidMark{static_cast<std::size_t>(m_batch->parsed.Count()), begins});
    }
    Batch* m_batch = nullptr;
};

class AsciiSource final : public BatchSource {
public:
    AsciiSource(ResumedInput& input, std::size_t blockSize) : m_input(input), m_blockSize(blockSize ? blockSize : 1) {}

    // Reads blocks until a scanned piece consumes something, the text ends or something fails.
    // Each batch that returns without failure therefore holds the facets of whole pieces.
    void Next(Batch& batch) override
    {
        batch.Reset();
        m_sink.Fill(batch);
        for (;;) {
            // After the end of the input nothing more is read; the held rest is scanned whole,
            // with m_atEnd set.
            if (!m_atEnd && !ReadBlock(batch))
                return;
            // At the end every held byte is scanned. Before it, the scan stops at the last place
            // where a cut is harmless.
            const std::size_t pieceEnd = m_atEnd ? m_held : PieceEnd();
            // A held stretch with no blank, such as one very long word, waits for the next block,
            // and m_text grows to hold both.
            if (pieceEnd == 0)
                continue;  // no place to cut yet: read on
            std::size_t consumed = 0;
            const StlAsciiScan scan =
                m_scanner.Scan(m_text.Array(), pieceEnd, m_atEnd, m_sink, consumed, batch.asciiError);
            m_consumed += consumed;
            batch.bytesRead = m_consumed;
            if (scan == StlAsciiScan::kFailed) {
                batch.failure = BatchFailure::kAscii;
                return;
            }
            if (scan == StlAsciiScan::kDone) {
                batch.last = true;
                return;
            }
            // Bytes the scanner left, such as a word it could not finish, move to the front and
            // are scanned again with the next block.
            std::memmove(m_text.Array(), m_text.Array() + consumed, m_held - consumed);
            m_held -= consumed;
            // Nothing consumed means the piece held no complete item, so another block is read
            // into this same batch.
            if (consumed > 0)
                return;
        }
    }

    void Free() override { m_text.Destroy(); }

private:
    bool ReadBlock(Batch& batch)
    {
        // Makes room for the held bytes plus a full block; the array only grows.
        if (static_cast<std::size_t>(m_text.Count()) < m_held + m_blockSize)
            m_text.SetCount(static_cast<int>(m_held + m_blockSize));
        std::size_t got = 0;
        if (!m_input.Read(m_text.Array() + m_held, m_blockSize, got)) {
            batch.failure = BatchFailure::kRead;
            batch.readReason = m_input.Reason();
            return false;
        }
        m_held += got;
        // A short read is taken as the end of the input.
        m_atEnd = got < m_blockSize;
        return true;
    }

    // Just after the last blank or line feed that is held: no word or CRLF is split there.
    std::size_t PieceEnd() const
    {
        const unsigned char* text = m_text.Array();
        for (std::size_t i = m_held; i > 0; --i) {
            const unsigned char c = text[i - 1];
            // Example: when the held text ends in "outer" after a space, the cut falls after that
            // space and "outer" stays held for the next block.
            if (c == ' ' || c == '\n' || c == '\t' || c == '\v' || c == '\f')
                return i;
        }
        return 0;
    }

    ResumedInput& m_input;
    std::size_t m_blockSize;
    ON_SimpleArray<unsigned char> m_text;
    std::size_t m_held = 0;
    bool m_atEnd = false;
    std::uint64_t m_consumed = 0;
    StlAsciiScanner m_scanner;
    BatchSink m_sink;
};

// Batches filled on a second thread while the caller welds the ones before: three batches
// go round between the two.
class BatchPipe {
public:
    // Starts the producer at once. It fills free batches until it has filled one that stops.
    explicit BatchPipe(BatchSource& source) : m_source(source)
    {
        for (Batch& batch : m_batches)
            m_free.push_back(&batch);
        m_thread = std::thread([this]() noexcept { Produce(); });
    }
    // Cancelling wakes a producer that is waiting for a free batch; one busy in Next finishes that
    // batch first, and join waits for it. The thread must end before m_batches and the source are
    // destroyed.
    ~BatchPipe()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_cancelled = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    BatchPipe(const BatchPipe&) = delete;
    BatchPipe& operator=(const BatchPipe&) = delete;

    // Blocks until a batch is full. ReadBatches never asks again after a batch that stops, since
    // the producer has returned by then.
    Batch& TakeFull()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return !m_full.empty(); });
        Batch* batch = m_full.front();
        m_full.pop_front();
        return *batch;
    }
    void GiveBack(Batch& batch)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_free.push_back(&batch);
        }
        m_changed.notify_all();
    }

private:
    // Exceptions from Next are caught and carried in the batch to the caller's thread, which
    // rethrows them. None can escape this thread.
    void Produce() noexcept
    {
        for (;;) {
            Batch* batch = nullptr;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_changed.wait(lock, [this] { return m_cancelled || !m_free.empty(); });
                if (m_cancelled)
                    return;
                batch = m_free.back();
                m_free.pop_back();
            }
            try {
                m_source.Next(*batch);
            } catch (...) {
                batch->exception = std::current_exception();
            }
            // Read before handing the batch over, because once it is in m_full the batch belongs
            // to the caller.
            const bool stops = batch->Stops();
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_full.push_back(batch);
            }
            m_changed.notify_all();
            // After a stopping batch nothing more is produced, so the destructor's join returns at
            // once.
            if (stops)
                return;
        }
    }

    BatchSource& m_source;
    // Three batches let one be welded by the caller while another is filled and a third waits.
    Batch m_batches[3];
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Batch*> m_full;
    std::vector<Batch*> m_free;
    bool m_cancelled = false;
    std::thread m_thread;
};

// A size that does not match the binary header's facet count. `looksAscii`: the file begins with
// "solid", though its bytes say binary.
void DescribeBadBinary(const unsigned char* head, std::uint64_t size, const char* name, bool looksAscii, CString& error)
{
    const std::uint32_t announced = BinaryFacetCount(head);
    const std::uint64_t expected = BinaryStlSize(announced);
    // Example: 100 announced facets need 84 + 5000 = 5084 bytes, so a 3084-byte file is reported
    // as truncated with (3084 − 84) / 50 = 60 complete facets. Both callers reach this only with a
    // size of at least the preamble.
    if (size < expected) {
        error.Format(
            "The STL file \"%s\" is truncated: its header announces %llu facets but the file holds %llu "
            "complete facets.",
            name, static_cast<ull>(announced), static_cast<ull>((size - kBinaryPreambleSize) / kBinaryFacetSize));
    } else if (looksAscii) {
        error.Format(
            "The STL file \"%s\" is damaged: its %llu bytes are more than the %llu facets its binary "
            "header announces take (%llu bytes).",
            name, static_cast<ull>(size), static_cast<ull>(announced), static_cast<ull>(expected));
    } else {
        error.Format(
            "The file \"%s\" is not an STL file: it does not begin with \"solid\", and its %llu bytes are "
            "more than the %llu facets its binary header announces take (%llu bytes).",
            name, static_cast<ull>(size), static_cast<ull>(announced), static_cast<ull>(expected));
    }
}

void DescribeAsciiError(const StlAsciiError& parseError, const unsigned char* head, std::size_t headSize,
                        std::uint64_t size, const char* name, CString& error)
{
    switch (parseError.failure) {
        case StlAsciiFailure::kNonFiniteCoordinate:
            error.Format("The STL file \"%s\" has a non-finite coordinate in facet %llu at line %llu.", name,
                         static_cast<ull>(parseError.facet), static_cast<ull>(parseError.line));
            break;
        case StlAsciiFailure::kTooManyFacets:
            error.Format(
                "The STL file \"%s\" has more facets than this program can hold in memory (at most %llu, "
                "reached at line %llu).",
                name, static_cast<ull>(kMaxFacets), static_cast<ull>(parseError.line));
            break;
        default:
            // A binary file whose header begins with "solid" but whose size is wrong.
            if (!parseError.facetBegun && LooksBinary(head, headSize))
                DescribeBadBinary(head, size, name, true, error);
            else
                error.Format("The STL file \"%s\" is not valid ASCII STL: line %llu: expected %s, found %s.", name,
                             static_cast<ull>(parseError.line), parseError.expected, parseError.found.GetString());
            break;
    }
}

// Welds the batches solid by solid and builds each solid's mesh as it ends.
class MeshAssembler {
public:
    // `built` receives one mesh per solid that has facets, and it outlives the assembler.
    MeshAssembler(const StlReadOptions& options, std::uint64_t size, bool binary, ON_ClassArray<ON_Mesh>& built)
        : m_options(options), m_size(size), m_binary(binary), m_built(built)
    {
    }

    // False, with `badFacet` (1-based, over the file), at a facet with a non-finite corner.
    bool Take(Batch& batch, std::uint64_t& badFacet)
    {
        // Normals that the producer did not compute are computed here, on the caller's thread.
        if (!batch.normalsDone)
            batch.ComputeNormals();
        const StlFacetView facets = batch.Facets();
        std::size_t from = 0;
        // Each mark splits the facets: those before it go to the current solid's welder, then the
        // mark begins or ends a solid. The loop runs once past the last mark for the facets after
        // it.
        for (int m = 0; m <= batch.marks.Count(); ++m) {
            const std::size_t to = m < batch.marks.Count() ? batch.marks[m].facet : facets.count;
            if (to > from && !Weld(facets, batch.normals.Array(), from, to, badFacet))
                return false;
            from = to;
            if (m == batch.marks.Count())
                break;
            // Begin takes the input bytes consumed so far, to guess the size of an ASCII solid.
            if (batch.marks[m].begins)
                Begin(batch.bytesRead);
            else if (batch.last && m + 1 == batch.marks.Count())
                m_lastSolidEnded = true;  // built by Finish, once the batches are gone
            else
                End();
        }
        return true;
    }

    // Builds the mesh of the last solid.
    void Finish()
    {
        if (m_lastSolidEnded)
            End();
        m_lastSolidEnded = false;
    }

    void SetBinaryFacetCount(std::size_t count) { m_binaryFacets = count; }

private:
    bool Weld(const StlFacetView& facets, const ON_3fVector* normals, std::size_t from, std::size_t to,
              std::uint64_t& badFacet)
    {
        StlFacetView part = facets;
        part.first += from * facets.stride;
        part.count = to - from;
        std::size_t bad = 0;
        // The welder's bad index is offset by the facets seen before this solid and made 1-based.
        if (!m_welder->Add(part, normals + from, bad)) {
            badFacet = m_solidFirstFacet + bad + 1;
            return false;
        }
        m_facetsSeen += part.count;
        return true;
    }

    void Begin(std::uint64_t bytesRead)
    {
        // A binary file has one solid, whose facet count the header gives.
        std::size_t expected = m_binaryFacets;
        if (!m_binary) {
            // A solid's size is not known before its end: its arrays start small and grow.
            const std::uint64_t left = m_size > bytesRead ? m_size - bytesRead : 0;
            // Example: 1,000,000 bytes left give 5000 + 16 = 5016 facets, while 10,000,000 would
            // give 50016, capped at 16384. The added 16 keeps the guess above zero near the end of
            // the file.
            const std::uint64_t guess = left / kTypicalBytesPerFacet + 16;
            expected = guess < kFirstAsciiFacets ? static_cast<std::size_t>(guess) : kFirstAsciiFacets;
        }
        m_welder.reset(new StlWelder(expected));
        m_solidFirstFacet = m_facetsSeen;
    }

    void End()
    {
        WeldedFacets welded;
        m_welder->Finish(welded);
        m_welder.reset();
        // A solid without facets makes no mesh, since BuildStlMesh needs at least one facet.
        if (welded.FacetCount() > 0)
            BuildStlMesh(welded, m_options, m_built.AppendNew());
    }

    const StlReadOptions& m_options;
    std::uint64_t m_size;
    bool m_binary;
    ON_ClassArray<ON_Mesh>& m_built;
    std::unique_ptr<StlWelder> m_welder;
    std::size_t m_binaryFacets = 0;
    std::uint64_t m_facetsSeen = 0;
    std::uint64_t m_solidFirstFacet = 0;
    bool m_lastSolidEnded = false;
};

// What the error texts and the choice of threads need to know about the input.
struct ReadContext {
    const char* name;
    std::uint64_t size;
    const unsigned char* head;
    std::size_t headSize;
    bool binary;
};

// Feeds the source's batches to the assembler, on two threads when the file is large enough.
bool ReadBatches(BatchSource& source, const ReadContext& context, const StlReadOptions& options,
                 ON_ClassArray<ON_Mesh>& built, std::size_t binaryFacets, CString& error)
{
    MeshAssembler assembler(options, context.size, context.binary, built);
    assembler.SetBinaryFacetCount(binaryFacets);
    const std::uint64_t blockSize = options.blockSize ? options.blockSize : 1;
    // The size alone decides, by the same test for both formats: as many facets as binary records
    // would give, and more than one block.
    const bool worthAThread = context.size / kBinaryFacetSize >= options.threadedFacetCount && context.size > blockSize;
    std::unique_ptr<BatchPipe> pipe;
    if (worthAThread) {
        try {
            // std::thread throws system_error when no thread can be started; the read then goes on
            // without a pipe.
            pipe.reset(new BatchPipe(source));
        } catch (const std::system_error&) {
            // no thread to be had: the caller fills the batches itself
        }
    }
    Batch ownBatch;
    for (;;) {
        // Without a pipe, the one own batch is refilled on every turn.
        Batch& batch = pipe ? pipe->TakeFull() : ownBatch;
        if (!pipe)
            source.Next(batch);
        // Rethrown on this thread, so ReadStl words it like any other exception.
        if (batch.exception)
            std::rethrow_exception(batch.exception);
        switch (batch.failure) {
            case BatchFailure::kNone:
                break;
            case BatchFailure::kRead:
                error.Format("Unable to read the STL file \"%s\": %s.", context.name, batch.readReason.GetString());
                return false;
            // Here batch.bytesRead holds the count of complete facets that BinarySource stored.
            case BatchFailure::kShrunk:
                error.Format(
                    "The STL file \"%s\" is truncated: its header announces %llu facets but the file holds %llu "
                    "complete facets.",
                    context.name, static_cast<ull>(binaryFacets), static_cast<ull>(batch.bytesRead));
                return false;
            case BatchFailure::kAscii:
                DescribeAsciiError(batch.asciiError, context.head, context.headSize, context.size, context.name, error);
                return false;
        }
        std::uint64_t badFacet = 0;
        if (!assembler.Take(batch, badFacet)) {
            error.Format("The STL file \"%s\" has a non-finite coordinate in facet %llu.", context.name,
                         static_cast<ull>(badFacet));
            return false;
        }
        if (options.progress)
            options.progress(options.progressContext, batch.bytesRead, context.size);
        // The last batch is not given back, since nothing more is to be filled.
        if (batch.last)
            break;
        if (pipe)
            pipe->GiveBack(batch);
    }
    // The pipe's thread ends, and its batches, the own batch and the source's buffers are freed
    // before the last solid's mesh is built.
    pipe.reset();
    ownBatch.Free();
    source.Free();
    assembler.Finish();
    return true;
}

bool ReadStlInput(StlInput& input, const char* name, ON_ClassArray<ON_Mesh>& built, const StlReadOptions& options,
                  CString& error)
{
    const std::uint64_t size = input.Size();
    // On the stack: enough for the preamble plus the text that ASCII detection and the error
    // messages use.
    unsigned char head[kHeadSize];
    // The binary header alone first: a count too large is refused before anything more is read.
    std::size_t headSize = 0;
    // A file shorter than the preamble is read whole here.
    const std::size_t preamble = size < kBinaryPreambleSize ? static_cast<std::size_t>(size) : kBinaryPreambleSize;
    if (!input.Read(head, preamble, headSize)) {
        error.Format("Unable to read the STL file \"%s\": %s.", name, input.Reason().GetString());
        return false;
    }
    // A binary file keeps only its preamble in `head`, and BinarySource reads the facets from
    // where this read left off.
    const bool binary = headSize == kBinaryPreambleSize && BinaryStlSize(BinaryFacetCount(head)) == size;
    // Otherwise `head` grows to at most kHeadSize bytes for the first word and the error texts.
    // ResumedInput later hands those bytes to the ASCII scanner again.
    if (!binary && headSize == kBinaryPreambleSize) {
        const std::uint64_t left = size - headSize;
        const std::size_t wanted = left < kHeadSize - headSize ? static_cast<std::size_t>(left) : kHeadSize - headSize;
        std::size_t got = 0;
        if (!input.Read(head + headSize, wanted, got)) {
            error.Format("Unable to read the STL file \"%s\": %s.", name, input.Reason().GetString());
            return false;
        }
        headSize += got;
    }
    ReadContext context{name, size, head, headSize, binary};
    switch (DetectStlFormat(head, headSize, size)) {
        case StlFormat::kEmpty:
            error.Format("The STL file \"%s\" is empty.", name);
            return false;
        case StlFormat::kShortBinary:
            error.Format(
                "The file \"%s\" is not an STL file: it does not begin with \"solid\" and is too short "
                "(%llu bytes) for a binary STL file.",
                name, static_cast<ull>(size));
            return false;
        case StlFormat::kBadBinary:
            DescribeBadBinary(head, size, name, false, error);
            return false;
        case StlFormat::kBinary: {
            const std::uint64_t count = BinaryFacetCount(head);
            // Refused before any facet is read. The test runs in 64 bits, before the count narrows
            // to size_t.
            if (count > kMaxFacets) {
                error.Format(
                    "The STL file \"%s\" has %llu facets, more than this program can hold in memory (at most %llu).",
                    name, static_cast<ull>(count), static_cast<ull>(kMaxFacets));
                return false;
            }
            // Binary files at or past the thread threshold compute their face normals in
            // BinarySource.
            const bool threaded = count >= options.threadedFacetCount;
            BinarySource source(input, static_cast<std::size_t>(count), options.blockSize, threaded);
            return ReadBatches(source, context, options, built, static_cast<std::size_t>(count), error);
        }
        case StlFormat::kAscii: {
            ResumedInput resumed(head, headSize, input);
            AsciiSource source(resumed, options.blockSize);
            return ReadBatches(source, context, options, built, 0, error);
        }
    }
    return false;
}

bool ReadStl(StlInput& input, const char* name, ON_ClassArray<ON_Mesh>& meshes, const StlReadOptions& options,
             CString& error)
{
    try {
        // Meshes are built apart from `meshes`, so a failure leaves `meshes` as it was.
        ON_ClassArray<ON_Mesh> built;
        if (!ReadStlInput(input, name, built, options, error))
            return false;
        // Room first, so that no step after it can fail with `meshes` half extended.
        meshes.Reserve(static_cast<std::size_t>(meshes.Count()) + static_cast<std::size_t>(built.Count()));
        for (int i = 0; i < built.Count(); ++i)
            meshes.Append(std::move(built[i]));
        return true;
    } catch (const std::bad_alloc&) {
        FormatFailure(error, "Not enough memory to read the STL file \"%s\" (%llu bytes).", name,
                      static_cast<ull>(input.Size()));
    } catch (const std::exception& e) {
        FormatFailure(error, "Unable to read the STL file \"%s\": %s.", name, e.what());
    }
    return false;
}

bool ReadStlPath(const char* path, ON_ClassArray<ON_Mesh>& meshes, const StlReadOptions& options, CString& error)
{
    FileReader file;
    switch (file.Open(path)) {
        case FileOpenFailure::kNone:
            break;
        case FileOpenFailure::kCannotOpen:
            error.Format("Unable to open the STL file \"%s\": %s.", path, file.SystemReason().GetString());
            return false;
        case FileOpenFailure::kIsFolder:
            error.Format("Unable to read the STL file \"%s\": it is a folder, not a file.", path);
            return false;
        case FileOpenFailure::kCannotRead:
            error.Format("Unable to read the STL file \"%s\": %s.", path, file.SystemReason().GetString());
            return false;
    }
    // A regular file is streamed, using the size it reports.
    if (file.IsRegular()) {
        FileInput input(file);
        return ReadStl(input, path, meshes, options, error);
    }
    // A pipe or device tells its size only at its end: it is read whole first, through the same
    // open handle (opening it again would lose what the first open already took).
    std::vector<unsigned char> bytes;
    const std::size_t piece = options.blockSize ? options.blockSize : 1;
    std::size_t got = 0;
    // Only a read that returns nothing ends the loop; a short read may just be what a pipe had
    // ready at the time.
    do {
        const std::size_t have = bytes.size();
        bytes.resize(have + piece);
        if (!file.Read(bytes.data() + have, piece, got)) {
            error.Format("Unable to read the STL file \"%s\": %s.", path, file.SystemReason().GetString());
            return false;
        }
        // Drops the unfilled tail of the piece.
        bytes.resize(have + got);
    } while (got != 0);
    MemoryInput input(bytes.data(), bytes.size());
    return ReadStl(input, path, meshes, options, error);
}

}  // namespace

bool ReadStlBytes(const unsigned char* data, std::size_t size, const char* name, ON_ClassArray<ON_Mesh>& meshes,
                  const StlReadOptions& options, CString& error)
{
    // `data` must stay valid for the whole call, since it is copied out block by block as it is
    // read.
    MemoryInput input(data, size);
    return ReadStl(input, name, meshes, options, error);
}

bool ReadStlFile(const char* path, ON_ClassArray<ON_Mesh>& meshes, const StlReadOptions& options, CString& error)
{
    // A null path is replaced, so that the open and every message have a string to use.
    if (!path)
        path = "";
    // Opening the file and wording its failures need memory too.
    try {
        return ReadStlPath(path, meshes, options, error);
    } catch (const std::bad_alloc&) {
        FormatFailure(error, "Not enough memory to read the STL file \"%s\".", path);
    } catch (const std::exception& e) {
        FormatFailure(error, "Unable to read the STL file \"%s\": %s.", path, e.what());
    }
    return false;
}

}  // namespace tlmio
