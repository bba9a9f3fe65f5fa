// Meshes built from any bytes through the 3DM writer: any counts, indices in and out of range,
// non-finite coordinates, quads and triangles, with and without normals, any archive version.
// The writer must either refuse with a reason that names the file, leaving the folder as it was,
// or write an archive whose every chunk length and CRC checks out, with one object per mesh and
// every face index stored whole. A request it has no reason to refuse must be written.
#include <fuzzer/FuzzedDataProvider.h>

#include <dirent.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "on/ON_Mesh.h"
#include "tests/native/archive_walk.h"
#include "tlmio/3dm_writer.h"

namespace {

[[noreturn]] void Fail(const char* what, const char* detail = "")
{
    std::fprintf(stderr, "fuzz_3dm_writer: %s: %s\n", what, detail);
    std::abort();
}

// One folder per process, in memory where the system offers it: every write syncs its file.
const std::string& ScratchFolder()
{
    static const std::string folder = [] {
        std::string pattern = std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + "/fuzz3dm-XXXXXX";
        if (!mkdtemp(&pattern[0]))
            Fail("cannot make a scratch folder", pattern.c_str());
        std::atexit([] { rmdir(ScratchFolder().c_str()); });
        return pattern;
    }();
    return folder;
}

std::vector<std::string> FolderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(dir))
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names.push_back(entry->d_name);
        closedir(dir);
    }
    return names;
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A float from the input's bits, so that infinities and NaNs come up; once the input is used
// up, a plain number.
float AnyFloat(FuzzedDataProvider& input, int fallback)
{
    if (input.remaining_bytes() < sizeof(std::uint32_t))
        return static_cast<float>(fallback);
    const std::uint32_t bits = input.ConsumeIntegral<std::uint32_t>();
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

int VertexCountOf(FuzzedDataProvider& input)
{
    switch (input.ConsumeIntegralInRange(0, 7)) {
        case 6:  // around the limit of one-byte indices
            return input.ConsumeIntegralInRange(254, 258);
        case 7:  // around the limit of two-byte indices, now and then
            return input.ConsumeIntegralInRange(0, 3) == 0 ? input.ConsumeIntegralInRange(65534, 65538) : 3;
        case 4:
        case 5:  // arrays large enough to be deflated
            return input.ConsumeIntegralInRange(0, 400);
        default:
            return input.ConsumeIntegralInRange(0, 12);
    }
}

// Faces refer to their vertices the common way (a strip) until the input says otherwise.
ON_MeshFace AnyFace(FuzzedDataProvider& input, int face, int vertexCount)
{
    const int last = vertexCount > 0 ? vertexCount - 1 : 0;
    auto inRange = [&] { return input.ConsumeIntegralInRange(0, last); };
    switch (input.ConsumeIntegralInRange(0, 4)) {
        case 1:
            return ON_MeshFace{{inRange(), inRange(), inRange(), inRange()}};
        case 2: {
            const int a = inRange(), b = inRange(), c = inRange();
            return ON_MeshFace{{a, b, c, c}};
        }
        case 3:
            return ON_MeshFace{{input.ConsumeIntegral<int>(), inRange(), inRange(), input.ConsumeIntegral<int>()}};
        case 4:  // the highest index in each corner slot
            return ON_MeshFace{{last, last, last, last}};
        default: {
            const int a = vertexCount > 2 ? face % (vertexCount - 2) : 0;
            return ON_MeshFace{{a, a + 1, a + 2, a + 2}};
        }
    }
}

ON_Mesh AnyMesh(FuzzedDataProvider& input)
{
    ON_Mesh mesh;
    const int vertexCount = VertexCountOf(input);
    const bool finite = input.ConsumeIntegralInRange(0, 3) != 0;
    for (int i = 0; i < vertexCount; ++i) {
        if (finite)
            mesh.SetVertex(i, ON_3fPoint(float(i / 2), float(i % 2), float(i % 7)));
        else
            mesh.SetVertex(i, ON_3fPoint(AnyFloat(input, i), AnyFloat(input, i % 2), AnyFloat(input, 0)));
    }
    const int faceCount = vertexCount > 1000 ? vertexCount : input.ConsumeIntegralInRange(0, vertexCount + 8);
    for (int f = 0; f < faceCount; ++f)
        mesh.m_F.Append(AnyFace(input, f, vertexCount));
    switch (input.ConsumeIntegralInRange(0, 3)) {
        case 1:  // one per vertex
            for (int i = 0; i < vertexCount; ++i)
                mesh.SetVertexNormal(i, ON_3fVector(0, 0, i % 2 ? 1.0f : -1.0f));
            break;
        case 2:  // one too few or too many
            for (int i = 0; i < vertexCount + (input.ConsumeBool() ? 1 : -1); ++i)
                mesh.SetVertexNormal(i, ON_3fVector(AnyFloat(input, 0), AnyFloat(input, 0), AnyFloat(input, 1)));
            break;
        case 3:
            mesh.ComputeFaceNormals();
            break;
        default:
            break;
    }
    return mesh;
}

// What the writer has no reason to refuse.
bool IsWritableRequest(const ON_ClassArray<ON_Mesh>& meshes, int options, int version)
{
    const bool knownVersion = version == 2 || version == 3 || version == 4 || version == 50 || version == 60 ||
                              version == 70 || version == 80;
    if (!knownVersion || (options & ~TLM3DM::kNoPreview) != 0 || meshes.Count() == 0)
        return false;
    for (int m = 0; m < meshes.Count(); ++m) {
        const ON_Mesh& mesh = meshes[m];
        if (mesh.m_N.Count() != 0 && mesh.m_N.Count() != mesh.VertexCount())
            return false;
        for (int f = 0; f < mesh.FaceCount(); ++f)
            for (int index : mesh.m_F[f].vi)
                if (index < 0 || index >= mesh.VertexCount())
                    return false;
    }
    return true;
}

void CheckArchive(const std::string& bytes, const ON_ClassArray<ON_Mesh>& meshes, int version)
{
    const archive_test::ArchiveWalk walk = archive_test::WalkArchive(bytes, version);
    if (!walk.problems.empty())
        Fail("malformed archive", walk.problems[0].c_str());
    if (walk.objectClassData.size() != std::size_t(meshes.Count()))
        Fail("not one object per mesh");
    if (walk.previewPayloads.size() > 1)
        Fail("more than one preview picture");
    for (const std::string& preview : walk.previewPayloads) {
        archive_test::PreviewBitmap bitmap;
        const std::string problem = archive_test::DecodePreview(preview, version, bitmap);
        if (!problem.empty())
            Fail("malformed preview picture", problem.c_str());
    }
    for (int m = 0; m < meshes.Count(); ++m) {
        const ON_Mesh& mesh = meshes[m];
        archive_test::MeshFaceList faces;
        if (!archive_test::DecodeMeshFaces(walk.objectClassData[std::size_t(m)], faces))
            Fail("mesh record without a readable face list");
        if (faces.vertexCount != mesh.VertexCount() || faces.faceCount != mesh.FaceCount())
            Fail("mesh record with other counts than its mesh");
        for (int f = 0; f < mesh.FaceCount(); ++f)
            for (int k = 0; k < 4; ++k)
                if (faces.indices[4 * std::size_t(f) + std::size_t(k)] != mesh.m_F[f].vi[k])
                    Fail("face index not stored whole", std::to_string(faces.indexWidth).c_str());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    static const int kVersions[] = {2, 3, 4, 50, 60, 70, 80, 3, 50, 5, 0};
    const int version = input.PickValueInArray(kVersions);
    const int optionPick = input.ConsumeIntegralInRange(0, 15);
    const int options = optionPick == 15 ? 2 : optionPick == 14 ? TLM3DM::kNoPreview : 0;  // 2: unknown
    const bool earlierFile = input.ConsumeBool();
    ON_ClassArray<ON_Mesh> meshes;
    const int meshCount = input.ConsumeIntegralInRange(0, 3);
    for (int m = 0; m < meshCount; ++m)
        meshes.Append(AnyMesh(input));

    const std::string folder = ScratchFolder();
    const std::string path = folder + "/model.3dm";
    const std::string earlierBytes = "an earlier model";
    std::remove(path.c_str());
    if (earlierFile)
        std::ofstream(path, std::ios::binary) << earlierBytes;

    CString error;
    const bool written = tlmio::Write3dmFile(meshes, path.c_str(), options, version, error);
    const std::vector<std::string> left = FolderEntries(folder);
    if (written) {
        if (left != std::vector<std::string>{"model.3dm"})
            Fail("a written archive left other files beside it");
        CheckArchive(ReadAll(path), meshes, version);
    } else {
        if (error.IsEmpty() || error.Find(path.c_str()) < 0)
            Fail("refused without a reason naming the file", error);
        if (IsWritableRequest(meshes, options, version))
            Fail("refused a request it can write", error);
        if (earlierFile ? (left != std::vector<std::string>{"model.3dm"} || ReadAll(path) != earlierBytes)
                        : !left.empty())
            Fail("a refusal changed the folder", error);
    }
    std::remove(path.c_str());
    return 0;
}
