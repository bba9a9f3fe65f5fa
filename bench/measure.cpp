// One measurement per process, so that each reader's peak memory is its own:
//   bench_measure <task> <input> [output]
// Prints one line of key=value pairs for bench_run; "error=" comes last and takes the rest of
// the line. Peak memory is taken right after the timed part, before any checking.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "mesh_dump.h"
#include "peer_readers.h"
#include "tlmio/3dm_writer.h"
#include "tlmio/mesh_preview.h"
#include "tlmio/stl_reader.h"

namespace {

// Runs one benchmark task per process and prints its result as a single line. main looks up
// argv[1] in kTasks, checks that the number of paths matches what the task takes, calls its run
// function and prints "ok=" followed by the Report's key=value fields, then the error on failure.
// Each task brackets only its measured work with Clock and then calls AddTiming, which records the
// elapsed seconds and the peak resident size at that moment. Counting and checking done later
// therefore enter neither figure. The write tasks share a mesh dump file: ours-dump or assimp-dump
// writes it, and ours-write, ours-write-nopreview and ours-preview load it before their timers
// start.
const int kArchiveVersion = 3;

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start)
{
    // duration<double> with the default period counts in seconds, so 1500 ms comes out as 1.5.
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// ru_maxrss is a high-water mark for the whole process so far, in kilobytes on Linux. It includes
// start-up and everything allocated before the call, which is why bench_run subtracts a noop
// baseline.
long PeakKb()
{
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

long long FileSize(const char* path)
{
    struct stat st;
    // Gives -1 when stat fails, so a missing output file is reported as bytes=-1.
    return ::stat(path, &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

// Each Add appends "key=value " with a trailing space, and main prints the fields straight after
// "ok=". Keys must therefore contain no spaces, and fields appear in the order they were added.
struct Report {
    std::string fields;

    // The integer overload: callers cast to long long so that counts print without decimals
    // instead of taking the double overload.
    void Add(const char* key, long long value) { fields += std::string(key) + "=" + std::to_string(value) + " "; }
    void Add(const char* key, double value)
    {
        char text[64];
        // Six decimals: 0.0123456 s prints as seconds=0.012346.
        std::snprintf(text, sizeof text, "%s=%.6f ", key, value);
        fields += text;
    }
    // Must be called right after the timed part, because the peak read here stops growing in the
    // report once it is taken.
    void AddTiming(double seconds)
    {
        Add("seconds", seconds);
        Add("peak_kb", static_cast<long long>(PeakKb()));
    }
};

// arguments counts the paths after the task name, and main requires argc == 2 + arguments. run
// returns false on failure and may leave error empty, which main prints as "failed".
struct Task {
    const char* name;
    int arguments;  // input, and output when 2
    std::function<bool(const char* in, const char* out, Report&, std::string& error)> run;
};

struct MeshTotals {
    long long meshes = 0, vertices = 0, faces = 0, normals = 0, faceNormals = 0;
    // A fixed size per element: 12 bytes for each vertex, normal and face normal, and 16 for each
    // face. For example, 1000 vertices, 1000 normals and 2000 faces give 12000 + 12000 + 32000 =
    // 56000 bytes.
    long long ArrayBytes() const { return vertices * 12 + normals * 12 + faces * 16 + faceNormals * 12; }
};

// Sums over every mesh in the array; the normals and faceNormals totals are zero for meshes whose
// m_N or m_FN is empty.
MeshTotals Totals(const ON_ClassArray<ON_Mesh>& meshes)
{
    MeshTotals t;
    t.meshes = meshes.Count();
    for (int i = 0; i < meshes.Count(); ++i) {
        t.vertices += meshes[i].VertexCount();
        t.faces += meshes[i].FaceCount();
        t.normals += meshes[i].m_N.Count();
        t.faceNormals += meshes[i].m_FN.Count();
    }
    return t;
}

// bench_run reads these keys back by name, so renaming one breaks its tables and checks.
void AddTotals(Report& r, const MeshTotals& t)
{
    r.Add("meshes", t.meshes);
    r.Add("vertices", t.vertices);
    r.Add("faces", t.faces);
    r.Add("normals", t.normals);
    r.Add("face_normals", t.faceNormals);
    r.Add("array_bytes", t.ArrayBytes());
}

// Vertices split along creases share a position; positions are what the peers weld, so this is
// the count to compare with theirs.
long long DistinctPositions(const ON_ClassArray<ON_Mesh>& meshes)
{
    // Builds one key per vertex of every mesh. Keys hold the raw float bits, so two positions
    // count as one only when all three coordinates are bit-identical. For example, (1,2,3) in two
    // different meshes gives a single key.
    std::vector<std::array<uint32_t, 3>> keys;
    for (int i = 0; i < meshes.Count(); ++i)
        for (int v = 0; v < meshes[i].VertexCount(); ++v) {
            const ON_3fPoint& p = meshes[i].m_V[v];
            std::array<float, 3> xyz = {p.x + 0.0f, p.y + 0.0f, p.z + 0.0f};  // -0 welds with +0
            std::array<uint32_t, 3> key;
            // memcpy moves the float bits into the uint32_t array without aliasing casts; both are
            // 12 bytes.
            std::memcpy(key.data(), xyz.data(), sizeof key);
            keys.push_back(key);
        }
    std::sort(keys.begin(), keys.end());
    // unique packs the distinct sorted keys to the front and returns their end, so the distance is
    // the count; no vertices gives 0.
    return std::unique(keys.begin(), keys.end()) - keys.begin();
}

bool ReadOurs(const char* path, ON_ClassArray<ON_Mesh>& meshes, std::string& error)
{
    CString message;
    // Reads with default options; on failure the reader's message becomes the error text.
    if (tlmio::ReadStlFile(path, meshes, tlmio::StlReadOptions(), message))
        return true;
    error = message.GetString();
    return false;
}

bool WriteOurs(const ON_ClassArray<ON_Mesh>& meshes, const char* path, std::string& error, int options = 0)
{
    CString message;
    // options 0 is the full write; the nopreview task passes kNoPreview instead. The archive
    // version is always kArchiveVersion.
    if (tlmio::Write3dmFile(meshes, path, options, kArchiveVersion, message))
        return true;
    error = message.GetString();
    return false;
}

// The lower bound for any reader: it only opens the file and copies all of its bytes into one
// malloc'd buffer, timed from before the open.
bool ReadFloor(const char* path, Report& r, std::string& error)
{
    auto start = Clock::now();
    int fd = ::open(path, O_RDONLY);
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        error = std::string("cannot open ") + path;
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    size_t size = size_t(st.st_size);
    std::unique_ptr<unsigned char, void (*)(void*)> bytes(static_cast<unsigned char*>(std::malloc(size + 1)),
                                                          std::free);
    size_t done = 0;
    // read may return fewer bytes than asked, so the loop continues until done reaches size. A
    // zero or negative return, or a failed malloc, leaves done short of size, and that is reported
    // as "cannot read".
    while (bytes && done < size) {
        ssize_t n = ::read(fd, bytes.get() + done, size - done);
        if (n <= 0)
            break;
        done += size_t(n);
    }
    ::close(fd);
    // Timing is recorded before the check, so a failed read still reports seconds and peak_kb.
    r.AddTiming(SecondsSince(start));
    if (done != size) {
        error = std::string("cannot read ") + path;
        return false;
    }
    r.Add("bytes", static_cast<long long>(size));
    return true;
}

bool ReadWithAssimp(const char* path, AssimpWelding welding, Report& r, std::string& error)
{
    auto start = Clock::now();
    // The timed part is the import together with the post-processing that the welding choice
    // selects; the counts are taken afterwards.
    AssimpScene scene = ImportWithAssimp(path, welding, error);
    r.AddTiming(SecondsSince(start));
    if (!scene)
        return false;
    r.Add("vertices", AssimpVertexCount(*scene));
    r.Add("faces", AssimpFaceCount(*scene));
    return true;
}

// main keeps the last entry whose name matches, so names must stay unique.
const Task kTasks[] = {
    {"noop", 0,
     [](const char*, const char*, Report& r, std::string&) {
         // A process that does nothing: bench_run takes its peak as the empty-process baseline.
         r.AddTiming(0.0);
         return true;
     }},
    {"floor", 1, [](const char* in, const char*, Report& r, std::string& error) { return ReadFloor(in, r, error); }},
    {"ours", 1,
     [](const char* in, const char*, Report& r, std::string& error) {
         ON_ClassArray<ON_Mesh> meshes;
         auto start = Clock::now();
         // Only the read is timed; the totals and DistinctPositions run after the peak is taken.
         bool ok = ReadOurs(in, meshes, error);
         r.AddTiming(SecondsSince(start));
         if (!ok)
             return false;
         AddTotals(r, Totals(meshes));
         r.Add("positions", DistinctPositions(meshes));
         return true;
     }},
    {"assimp-join", 1,
     [](const char* in, const char*, Report& r, std::string& error) {
         return ReadWithAssimp(in, AssimpWelding::JoinIdentical, r, error);
     }},
    {"assimp-nonormals", 1,
     [](const char* in, const char*, Report& r, std::string& error) {
         return ReadWithAssimp(in, AssimpWelding::NoNormalsJoin, r, error);
     }},
    {"assimp-smooth", 1,
     [](const char* in, const char*, Report& r, std::string& error) {
         return ReadWithAssimp(in, AssimpWelding::NoNormalsJoinSmooth, r, error);
     }},
    {"admesh", 1,
     [](const char* in, const char*, Report& r, std::string& error) {
         auto start = Clock::now();
         // The constructor does all the reading, so constructing it is the timed part.
         AdmeshRead stl(in);
         r.AddTiming(SecondsSince(start));
         if (stl.Failed()) {
             error = std::string("ADMesh cannot read ") + in;
             return false;
         }
         r.Add("vertices", stl.VertexCount());
         r.Add("faces", stl.FaceCount());
         return true;
     }},
    // The mesh both 3DM writers are given: ours, read from the STL.
    {"ours-dump", 2,
     [](const char* in, const char* out, Report& r, std::string& error) {
         ON_ClassArray<ON_Mesh> meshes;
         // Not timed. It writes the mesh that the write tasks load, and reports its totals so
         // bench_run can compare them with rhino3dm's read-back.
         if (!ReadOurs(in, meshes, error) || !WriteMeshDump(meshes, out, error))
             return false;
         AddTotals(r, Totals(meshes));
         return true;
     }},
    {"ours-write", 2,
     [](const char* in, const char* out, Report& r, std::string& error) {
         ON_ClassArray<ON_Mesh> meshes;
         // Loading the dump is not timed, but the mesh stays in memory, so peak_kb includes it.
         if (!ReadMeshDump(in, meshes, error))
             return false;
         auto start = Clock::now();
         bool ok = WriteOurs(meshes, out, error);
         r.AddTiming(SecondsSince(start));
         if (!ok)
             return false;
         // The size of the written file, or -1 if it cannot be stat'ed.
         r.Add("bytes", FileSize(out));
         AddTotals(r, Totals(meshes));
         return true;
     }},
    // The same write without the preview picture, and the picture alone: what the picture costs.
    {"ours-write-nopreview", 2,
     [](const char* in, const char* out, Report& r, std::string& error) {
         ON_ClassArray<ON_Mesh> meshes;
         if (!ReadMeshDump(in, meshes, error))
             return false;
         auto start = Clock::now();
         bool ok = WriteOurs(meshes, out, error, TLM3DM::kNoPreview);
         r.AddTiming(SecondsSince(start));
         if (!ok)
             return false;
         r.Add("bytes", FileSize(out));
         return true;
     }},
    {"ours-preview", 1,
     [](const char* in, const char*, Report& r, std::string& error) {
         ON_ClassArray<ON_Mesh> meshes;
         if (!ReadMeshDump(in, meshes, error))
             return false;
         auto start = Clock::now();
         // Draws the picture in memory only. An empty picture fails with error left empty, so main
         // prints "error=failed".
         tlmio::RgbImage picture = tlmio::RenderPreview(meshes);
         r.AddTiming(SecondsSince(start));
         r.Add("width", static_cast<long long>(picture.width));
         return !picture.IsEmpty();
     }},
    {"ours-convert", 2,
     [](const char* in, const char* out, Report& r, std::string& error) {
         ON_ClassArray<ON_Mesh> meshes;
         auto start = Clock::now();
         // The read time is kept separately as read_seconds, while the timing spans the read and
         // the write. A failed read short-circuits the write.
         bool ok = ReadOurs(in, meshes, error);
         double read = SecondsSince(start);
         ok = ok && WriteOurs(meshes, out, error);
         r.AddTiming(SecondsSince(start));
         if (!ok)
             return false;
         r.Add("read_seconds", read);
         r.Add("bytes", FileSize(out));
         AddTotals(r, Totals(meshes));
         return true;
     }},
    // The peer's converter front half: assimp welds and makes vertex normals; rhino3dm writes.
    {"assimp-dump", 2,
     [](const char* in, const char* out, Report& r, std::string& error) {
         auto start = Clock::now();
         // Only the import is timed; converting to ON_Mesh and writing the dump come after.
         AssimpScene scene = ImportWithAssimp(in, AssimpWelding::NoNormalsJoinSmooth, error);
         r.AddTiming(SecondsSince(start));
         if (!scene)
             return false;
         ON_ClassArray<ON_Mesh> meshes = AssimpMeshes(*scene);
         if (!WriteMeshDump(meshes, out, error))
             return false;
         AddTotals(r, Totals(meshes));
         return true;
     }},
};

}  // namespace

int main(int argc, char** argv)
{
#if defined(__GLIBC__)
    // Every task, ours and the peers', runs with glibc's mmap threshold fixed at its default, as
    // stl23dm does: otherwise freeing one large block raises it, and later blocks that are freed
    // stay resident and count in the peak.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
    const Task* task = nullptr;
    // No task is found when argc < 2, which leads to the usage message.
    for (const Task& t : kTasks)
        if (argc >= 2 && std::strcmp(argv[1], t.name) == 0)
            task = &t;
    // Exits with 2 on a usage error, 1 on a task failure and 0 on success.
    if (!task || argc != 2 + task->arguments) {
        std::fprintf(stderr, "usage: %s <task> <input> [output]; tasks:", argv[0]);
        for (const Task& t : kTasks)
            std::fprintf(stderr, " %s", t.name);
        std::fprintf(stderr, "\n");
        return 2;
    }
    Report report;
    std::string error;
    // An empty string stands in only for paths that the task, by its argument count, never reads.
    bool ok = task->run(argc > 2 ? argv[2] : "", argc > 3 ? argv[3] : "", report, error);
    std::printf("ok=%d %s", ok ? 1 : 0, report.fields.c_str());
    if (!ok) {
        // error= takes the rest of the line, so newlines inside it would split the record; they
        // are replaced with spaces.
        std::replace(error.begin(), error.end(), '\n', ' ');
        std::printf("error=%s", error.empty() ? "failed" : error.c_str());
    }
    std::printf("\n");
    return ok ? 0 : 1;
}
