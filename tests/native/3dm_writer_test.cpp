// The 3DM writer's refusals and failure handling, and the chunk structure of what it writes.
// Whether OpenNURBS reads the files back correctly is the rhino3dm oracle's job (tests/oracle).
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "archive_walk.h"
#include "tests/kit/files.h"
#include "tests/kit/mesh_shapes.h"
#include "tests/kit/test_folders.h"
#include "tlmio/3dm_writer.h"
#include "tlmio/atomic_file.h"
#include "tlmio/os_files.h"
#include "tlmio/pending_temp_files.h"

using archive_test::ArchiveWalk;
using archive_test::U32At;
using archive_test::U64At;
using archive_test::WalkArchive;
using test_kit::ListFolder;
using test_kit::MeshList;
using test_kit::ReadFile;
using test_kit::ScratchDir;
using test_kit::Strip;
using test_kit::Tetrahedron;

namespace {

// Scattered vertices (nearly incompressible) with normals, in a fan of `faceCount` triangles.
ON_Mesh ScatteredMesh(int vertexCount, int faceCount)
{
    // Fixed seed, so every call builds the same mesh and files from separate writes can be
    // compared byte for byte.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coordinate(-100, 100);
    ON_Mesh mesh;
    for (int i = 0; i < vertexCount; ++i) {
        mesh.SetVertex(i, ON_3fPoint(coordinate(random), coordinate(random), coordinate(random)));
        // One normal per vertex keeps the normal count equal to the vertex count.
        mesh.SetVertexNormal(i, ON_3fVector(0, 0, 1));
    }
    for (int i = 0; i < faceCount; ++i)
        mesh.SetTriangle(i, 0, 1 + i % (vertexCount - 2), 2 + i % (vertexCount - 2));
    return mesh;
}

bool Contains(const CString& text, const std::string& part)
{
    // Find gives a negative position when part is absent.
    return text.Find(part.c_str()) >= 0;
}

std::string Hex(const std::string& bytes)
{
    std::string text;
    char digits[3];
    for (unsigned char c : bytes) {
        // Two lowercase hex digits and the terminator fill digits exactly.
        std::snprintf(digits, sizeof digits, "%02x", c);
        text += digits;
    }
    return text;
}

}  // namespace

TEST(Write3dmFile, WritesWellFormedArchivesOfEveryVersion)
{
    // Per version: the file's chunks in the order readers expect them.
    const std::vector<uint32_t> before = {0x00000001, 0x10000014, 0x10000015};
    // Versions 2 and 3 each have their own table order; every version from 4 on shares
    // fromVersion4.
    const struct {
        int version;
        std::vector<uint32_t> tables;
    } cases[] = {
        {2, {0x10000016, 0x10000010, 0x10000011, 0x10000018, 0x10000012, 0x10000013}},
        {3,
         {0x10000016, 0x10000010, 0x10000011, 0x10000018, 0x10000019, 0x10000020, 0x10000012, 0x10000021, 0x10000013}},
    };
    const std::vector<uint32_t> fromVersion4 = {0x10000016, 0x10000025, 0x10000010, 0x10000023, 0x10000011,
                                                0x10000018, 0x10000019, 0x10000020, 0x10000012, 0x10000022,
                                                0x10000021, 0x10000013, 0x10000026};
    std::vector<std::pair<int, std::vector<uint32_t>>> expected;
    for (const auto& c : cases)
        expected.push_back({c.version, c.tables});
    for (int version : {4, 50, 60, 70, 80})
        expected.push_back({version, fromVersion4});

    ScratchDir dir;
    // One path for every version: each write must replace the file the previous round left.
    const std::string path = dir.File("model.3dm");
    std::set<std::string> ids;
    for (const auto& [version, tables] : expected) {
        SCOPED_TRACE("version " + std::to_string(version));
        // Puts a plain file at the path first, so every write replaces an existing file.
        test_kit::WriteFile(path, "an older file at the path");
        CString error;
        ASSERT_TRUE(
            tlmio::Write3dmFile(MeshList({Tetrahedron(), ScatteredMesh(300, 400)}), path.c_str(), 0, version, error))
            << error.GetString();
        EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{"model.3dm"});  // no temporary file left

        const std::string bytes = ReadFile(path);
        char header[33];
        // The version is right-aligned in eight characters after the 24-character text, 32 in all;
        // version 3 gives seven spaces and then 3.
        std::snprintf(header, sizeof header, "3D Geometry File Format %8d", version);
        ASSERT_EQ(bytes.substr(0, 32), header);
        // The walk collects problems, the top-level chunk codes in order, and the payloads checked
        // below.
        const ArchiveWalk walk = WalkArchive(bytes, version);
        EXPECT_EQ(walk.problems, std::vector<std::string>{});

        // Expected order: the three leading chunks, the version's tables, then the end mark's
        // code.
        std::vector<uint32_t> sequence = before;
        sequence.insert(sequence.end(), tables.begin(), tables.end());
        sequence.push_back(0x00007FFF);
        EXPECT_EQ(walk.topLevel, sequence);

        // The end mark closes the file and records its length.
        const std::size_t endMarkSize = version >= 50 ? 20 : 12;
        ASSERT_GT(bytes.size(), endMarkSize);
        // From version 50 the mark is a 4-byte code, an 8-byte field holding 8 and the 8-byte file
        // size, 20 bytes; before, three 4-byte fields, 12 bytes.
        const std::size_t mark = bytes.size() - endMarkSize;
        EXPECT_EQ(U32At(bytes, mark), 0x00007FFFu);
        if (version >= 50) {
            EXPECT_EQ(U64At(bytes, mark + 4), 8u);
            EXPECT_EQ(U64At(bytes, mark + 12), bytes.size());
        } else {
            EXPECT_EQ(U32At(bytes, mark + 4), 4u);
            EXPECT_EQ(U32At(bytes, mark + 8), bytes.size());
        }

        // Every object and the layer get their own random id, across files too.
        ASSERT_EQ(walk.attributesPayloads.size(), 2u);
        ASSERT_EQ(walk.layerPayloads.size(), 1u);
        std::vector<std::string> fileIds;
        for (const std::string& attributes : walk.attributesPayloads)
            fileIds.push_back(attributes.substr(1, 16));
        fileIds.push_back(walk.layerPayloads[0].substr(83, 16));  // after the fixed fields and the name "Default"
        for (const std::string& id : fileIds) {
            EXPECT_NE(id, std::string(16, '\0'));
            EXPECT_EQ(static_cast<unsigned char>(id[7]) >> 4, 4) << Hex(id);  // random (version 4) id
            // ids lives outside the version loop, so an id repeated in a later file fails as well.
            EXPECT_TRUE(ids.insert(id).second) << "id used twice: " << Hex(id);
        }
    }
}

TEST(Write3dmFile, StoresEveryFaceIndexWhole)
{
    // Readers take the index width from the record: each width on both sides of its limit.
    ScratchDir dir;
    const std::string path = dir.File("strip.3dm");
    // Vertex counts just below, at and above 256 and 65536.
    for (int vertexCount : {255, 256, 257, 65535, 65536, 65537}) {
        const ON_Mesh mesh = Strip(vertexCount, false);
        for (int version : {3, 50}) {
            SCOPED_TRACE(testing::Message() << vertexCount << " vertices, version " << version);
            CString error;
            ASSERT_TRUE(tlmio::Write3dmFile(MeshList({mesh}), path.c_str(), 0, version, error)) << error.GetString();
            // Each version's file is decoded with that version's rules.
            const ArchiveWalk walk = WalkArchive(ReadFile(path), version);
            EXPECT_EQ(walk.problems, std::vector<std::string>{});
            ASSERT_EQ(walk.objectClassData.size(), 1u);
            archive_test::MeshFaceList faces;
            // The decoded list holds four indices per face, so the fourth corner of each triangle
            // is compared as well.
            ASSERT_TRUE(archive_test::DecodeMeshFaces(walk.objectClassData[0], faces));
            EXPECT_EQ(faces.vertexCount, vertexCount);
            ASSERT_EQ(faces.faceCount, mesh.FaceCount());
            for (int f = 0; f < mesh.FaceCount(); ++f)
                for (int k = 0; k < 4; ++k)
                    ASSERT_EQ(faces.indices[4 * std::size_t(f) + k], mesh.m_F[f].vi[k])
                        << "face " << f << " corner " << k << ", " << faces.indexWidth << "-byte indices";
        }
    }
}

TEST(Write3dmFile, RefusesWhatItCannotWrite)
{
    ON_Mesh outOfRange = Tetrahedron();
    // Index 4 is one past the tetrahedron's last vertex.
    outOfRange.m_F[2].vi[1] = 4;
    ON_Mesh negativeIndex = Tetrahedron();
    negativeIndex.m_F[0].vi[3] = -1;
    ON_Mesh fewerNormals = Tetrahedron();
    // Only three vertices get normals, so the normal count no longer matches the vertex count.
    for (int i = 0; i < 3; ++i)
        fewerNormals.SetVertexNormal(i, ON_3fVector(0, 0, 1));

    const struct {
        const char* what;
        ON_ClassArray<ON_Mesh> meshes;
        int options;
        int version;
        std::vector<std::string> mentions;
    } cases[] = {
        {"version 5", MeshList({Tetrahedron()}), 0, 5, {"version 5", "2, 3, 4, 50, 60, 70 and 80"}},
        {"version 0", MeshList({Tetrahedron()}), 0, 0, {"version 0", "2, 3, 4, 50, 60, 70 and 80"}},
        {"version 81", MeshList({Tetrahedron()}), 0, 81, {"version 81"}},
        {"options", MeshList({Tetrahedron()}), 2, 3, {"options", "not 2"}},
        {"no meshes", MeshList({}), 0, 3, {"no meshes"}},
        {"index past the vertices", MeshList({Tetrahedron(), outOfRange}), 0, 3, {"mesh 1", "face 2"}},
        {"negative index", MeshList({negativeIndex}), 0, 50, {"mesh 0", "face 0"}},
        {"normal count", MeshList({Tetrahedron(), Tetrahedron(), fewerNormals}), 0, 3, {"mesh 2", "3 vertex normals"}},
    };
    // One path for all cases; a file left by one case would fail the empty-folder check of every
    // later one.
    ScratchDir dir;
    const std::string path = dir.File("refused.3dm");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CString error;
        EXPECT_FALSE(tlmio::Write3dmFile(c.meshes, path.c_str(), c.options, c.version, error));
        // Every message names the output path; mesh and face numbers in the mentions count from 0.
        EXPECT_TRUE(Contains(error, path)) << error.GetString();
        for (const std::string& mention : c.mentions)
            EXPECT_TRUE(Contains(error, mention)) << error.GetString();
        // A refusal creates nothing at the path, not even a temporary file.
        EXPECT_TRUE(ListFolder(dir.path()).empty());
    }
}

TEST(Write3dmFile, ReportsPathsThatCannotTakeTheFile)
{
    ScratchDir dir;
    // A plain file standing where a folder is expected.
    test_kit::WriteFile(dir.File("plain.txt"), "x");
    const struct {
        std::string path;
        std::string mention;
    } cases[] = {
        {dir.File("missing") + "/model.3dm", "does not exist"},
        {dir.path(), "names a folder"},
        {dir.File("plain.txt") + "/model.3dm", "plain.txt"},
        {"", "no file name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        CString error;
        EXPECT_FALSE(tlmio::Write3dmFile(MeshList({Tetrahedron()}), c.path.c_str(), 0, 3, error));
        // The path must appear in quotes, which also makes the empty path show up as a pair of
        // quotes.
        EXPECT_TRUE(Contains(error, "\"" + c.path + "\"")) << error.GetString();
        EXPECT_TRUE(Contains(error, c.mention)) << error.GetString();
    }
    // Only the file made here remains.
    EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{"plain.txt"});
}

TEST(Write3dmFile, ListsItsTemporaryFileOnlyWhileWriting)
{
    // Written and refused outputs give their entries back: after many, one is still free,
    // and removing the pending files (as a signal handler does) touches no finished output.
    ScratchDir dir;
    // Twenty writes and twenty refusals of the same paths; each one must give its pending-file
    // entry back.
    for (int i = 0; i < 20; ++i) {
        CString error;
        const std::string path = dir.File("model" + std::to_string(i) + ".3dm");
        EXPECT_TRUE(tlmio::Write3dmFile(MeshList({Tetrahedron()}), path.c_str(), 0, 3, error)) << error.GetString();
        ON_Mesh broken = Tetrahedron();
        // Index 9 is past the tetrahedron's vertices, so the second write of each path is refused
        // and leaves the first file in place.
        broken.m_F[0].vi[0] = 9;
        EXPECT_FALSE(tlmio::Write3dmFile(MeshList({Tetrahedron(), broken}), path.c_str(), 0, 3, error));
    }
    const std::string pending = dir.File("pending.tmp");
    test_kit::WriteFile(pending, "x");
    // A negative result means no entry was free, which would show that some of the 40 calls above
    // kept theirs.
    EXPECT_GE(tlmio::ListPendingTempFile(pending), 0) << "every entry is still taken";
    tlmio::RemovePendingTempFiles();
    EXPECT_FALSE(std::filesystem::exists(pending));
    // Removing pending files deleted only the listed one; the twenty finished models stay.
    EXPECT_EQ(ListFolder(dir.path()).size(), 20u);
}

TEST(Write3dmFile, PendingFilesRemovedMidWriteLeaveNothingAndTheTargetAsItWas)
{
    // What an interrupted program's handler does: the temporary file is still open (on Windows
    // it must have been created deletable), and the program ends without closing it properly.
    ScratchDir dir;
    const std::string target = dir.File("kept.3dm");
    test_kit::WriteFile(target, "the previous model");
    {
        tlmio::AtomicFile file;
        CString error;
        // Opening leaves the target untouched; the bytes go to a temporary file until Commit.
        ASSERT_TRUE(file.Open(target.c_str(), error)) << error.GetString();
        ASSERT_TRUE(file.Write("partial", 7, error)) << error.GetString();
        // Deletes the open temporary file, so Commit has nothing left to turn into the target.
        tlmio::RemovePendingTempFiles();
        EXPECT_FALSE(file.Commit(error)) << "a removed temporary file cannot become the output";
        EXPECT_TRUE(Contains(error, target)) << error.GetString();
    }
    {
        const std::string temporary = dir.File(".pending-Łódź.tmp");  // a name no 8-bit code page holds
        int errorNumber = 0;
        // A null result reports failure, with its cause in errorNumber.
        std::FILE* open = tlmio::CreateNewFile(temporary.c_str(), nullptr, errorNumber);
        ASSERT_NE(open, nullptr) << errorNumber;
        // Listing the file is what lets RemovePendingTempFiles find it while it is still open.
        const int entry = tlmio::ListPendingTempFile(temporary);
        ASSERT_GE(entry, 0);
        std::fputs("partial", open);
        tlmio::RemovePendingTempFiles();
        std::fclose(open);  // as the program's end closes it
    }
    // Neither temporary file is left, and the old target is unchanged.
    EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{"kept.3dm"});
    EXPECT_EQ(ReadFile(target), "the previous model");
}

TEST(Write3dmFile, KeepsTheExistingFileWhenTheArchiveWouldBeTooLarge)
{
    // Stands in for the 4 GiB of a version-3 file: checked up front from the faces (stored as
    // they are), and again once each record's compressed size is known.
    const struct {
        const char* what;
        ON_Mesh mesh;
    } cases[] = {
        {"faces alone", ScatteredMesh(200, 20000)},
        {"compressed arrays", ScatteredMesh(20000, 10)},
    };
    tlmio::detail::WriterTuning tuning;
    // 64 KiB lets small meshes exceed the size limit.
    tuning.maxFileSize = 64 * 1024;
    ScratchDir dir;
    const std::string path = dir.File("kept.3dm");
    test_kit::WriteFile(path, "the previous model");
    // 20000 faces on 200 vertices exceed it in the up-front check of the faces; 20000 scattered
    // vertices, which compress poorly, exceed it only after compression.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CString error;
        EXPECT_FALSE(tlmio::detail::Write3dmFileTuned(MeshList({c.mesh}), path.c_str(), 0, 3,
                                                      tlmio::LibraryProvenance(), tuning, error));
        EXPECT_TRUE(Contains(error, path)) << error.GetString();
        // The message points to version 50 as a way to write the file.
        EXPECT_TRUE(Contains(error, "use version 50")) << error.GetString();
        EXPECT_EQ(ReadFile(path), "the previous model");
        EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{"kept.3dm"});
    }
}

TEST(Write3dmFile, RecordsSentToTheFileAsTheyAreBuiltKeepTheirLengthsAndCrcs)
{
    // Whatever the bytes held, the chunks' headers, CRCs and arrays fall on both sides of a send.
    const ON_ClassArray<ON_Mesh> meshes = MeshList({Tetrahedron(), ScatteredMesh(300, 400), ScatteredMesh(20000, 10)});
    ScratchDir dir;
    const std::string path = dir.File("sent.3dm");
    for (int version : {3, 50}) {
        std::vector<std::string> classData;
        // 1 << 30 comes first and, for each version, records the class data that every smaller
        // held size must reproduce.
        for (std::size_t held :
             {std::size_t(1) << 30, std::size_t(1), std::size_t(3), std::size_t(50), std::size_t(4099)}) {
            SCOPED_TRACE("version " + std::to_string(version) + ", " + std::to_string(held) + " bytes held");
            tlmio::detail::WriterTuning tuning;
            tuning.heldRecordBytes = held;
            CString error;
            ASSERT_TRUE(tlmio::detail::Write3dmFileTuned(meshes, path.c_str(), 0, version, tlmio::LibraryProvenance(),
                                                         tuning, error))
                << error.GetString();
            const ArchiveWalk walk = WalkArchive(ReadFile(path), version);
            EXPECT_EQ(walk.problems, std::vector<std::string>{});
            // classData is declared inside the version loop, so each version sets its own
            // reference.
            if (classData.empty())
                classData = walk.objectClassData;
            EXPECT_EQ(walk.objectClassData, classData);
        }
    }
}

TEST(Write3dmFile, ReportsACompressionFailureAsItsResult)
{
    // zlib refuses the level: an exception inside the writer, a failure with a reason outside.
    tlmio::detail::WriterTuning tuning;
    // 42 lies outside zlib's compression levels, so zlib rejects it.
    tuning.zlibLevel = 42;
    ScratchDir dir;
    const std::string path = dir.File("kept.3dm");
    test_kit::WriteFile(path, "the previous model");
    CString error;
    bool written = true;
    // Wrapping the assignment means an escaping exception leaves written true, and the next check
    // fails as well.
    EXPECT_NO_THROW(written = tlmio::detail::Write3dmFileTuned(MeshList({ScatteredMesh(300, 10)}), path.c_str(), 0, 3,
                                                               tlmio::LibraryProvenance(), tuning, error));
    EXPECT_FALSE(written);
    EXPECT_TRUE(Contains(error, path)) << error.GetString();
    EXPECT_TRUE(Contains(error, "zlib")) << error.GetString();
    EXPECT_EQ(ReadFile(path), "the previous model");
    EXPECT_EQ(ListFolder(dir.path()), std::vector<std::string>{"kept.3dm"});
}

// The text as 3DM strings hold it: UTF-16, little-endian.
std::string Utf16(const std::string& text)
{
    std::string wide;
    for (char c : text) {
        // A zero high byte after each char gives UTF-16LE for ASCII text, which every text
        // searched here is.
        wide += c;
        wide += '\0';
    }
    return wide;
}

TEST(Write3dmFile, NamesTheApplicationThatWroteIt)
{
    // Builds a provenance from its four text fields and leaves the rest at their defaults.
    auto provenance = [](const char* name, const char* version, const char* url, const char* details) {
        TLM3DMProvenance p;
        p.applicationName = name;
        p.applicationVersion = version;
        p.applicationUrl = url;
        p.applicationDetails = details;
        return p;
    };
    const struct {
        TLM3DMProvenance provenance;
        std::string comment;  // the start section's first line
        std::vector<std::string> properties;
    } cases[] = {
        {provenance("stl23dm", "1.0.4.0", "", ""), "stl23dm 1.0.4.0\n", {"stl23dm", "stl23dm version 1.0.4.0"}},
        {provenance("Pelorin for Solid Edge", "1.0.4.0", "https://www.talmir.example/pelorin",
                    "Pelorin for Solid Edge 20 version 1.0"),
         "Pelorin for Solid Edge 1.0.4.0\n",
         {"Pelorin for Solid Edge", "https://www.talmir.example/pelorin", "Pelorin for Solid Edge 20 version 1.0"}},
        {tlmio::LibraryProvenance(), "TLMIO ", {"TLMIO", "TLMIO mesh-file library"}},
    };
    ScratchDir dir;
    const std::string path = dir.File("model.3dm");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.comment);
        CString error;
        ASSERT_TRUE(tlmio::Write3dmFile(MeshList({Tetrahedron()}), path.c_str(), 0, 3, c.provenance, error))
            << error.GetString();
        const std::string bytes = ReadFile(path);
        // The start-section comment is searched as plain bytes and the properties as UTF-16; the
        // library's comment is checked only up to "TLMIO ".
        EXPECT_NE(bytes.find(c.comment), std::string::npos);
        for (const std::string& text : c.properties)
            EXPECT_NE(bytes.find(Utf16(text)), std::string::npos) << text;
    }

    CString error;
    // An application without a name is refused.
    EXPECT_FALSE(tlmio::Write3dmFile(MeshList({Tetrahedron()}), dir.File("nameless.3dm").c_str(), 0, 3,
                                     provenance("", "1.0", "", ""), error));
    EXPECT_TRUE(Contains(error, "not named")) << error.GetString();
}

TEST(Write3dmFile, NeverReplacesTheFileTheMeshesCameFrom)
{
    namespace fs = std::filesystem;
    ScratchDir dir;
    const std::string source = dir.File("part.stl");
    const std::string model = "solid part\nendsolid part\n";
    test_kit::WriteFile(source, model);
    fs::create_directory(dir.File("sub"));

    // Every spelling names the source file, each reached by a different route.
    std::vector<std::pair<std::string, std::string>> spellings = {
        {"the same text", source},
        {"a detour through a folder", dir.File("sub/../part.stl")},
        {"the current folder", dir.File("./part.stl")},
    };
    // None when the scratch folder lies on another drive than the current one.
    const std::string relative = fs::relative(source).string();
    if (!relative.empty())
        spellings.push_back({"a relative path", relative});
    // Each link is tried and used only when the file system and rights allow it.
    std::error_code linkError;
    fs::create_hard_link(source, dir.File("hard.3dm"), linkError);
    if (!linkError)
        spellings.push_back({"a second hard link", dir.File("hard.3dm")});
    fs::create_symlink(source, dir.File("link.3dm"), linkError);
    if (!linkError)
        spellings.push_back({"a symbolic link", dir.File("link.3dm")});
#ifdef _WIN32
    // Windows paths ignore letter case and accept either slash, so these spellings must still be
    // seen as the source.
    std::string upper = source;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    spellings.push_back({"other letter case", upper});
    std::string backslashes = source;
    for (char& c : backslashes)
        if (c == '/')
            c = '\\';
    spellings.push_back({"backslashes", backslashes});
#endif
    // Taken after the links are made, so the links belong to the listing that must stay unchanged.
    const std::vector<std::string> before = ListFolder(dir.path());

    TLM3DMProvenance provenance = tlmio::LibraryProvenance();
    // Tells the writer which file the meshes were read from.
    provenance.sourcePath = source.c_str();
    for (const auto& [what, output] : spellings) {
        SCOPED_TRACE(what + ": " + output);
        CString error;
        // Refused even for names ending in .3dm, so the check goes by the file the path reaches,
        // not by its text.
        EXPECT_FALSE(tlmio::Write3dmFile(MeshList({Tetrahedron()}), output.c_str(), 0, 3, provenance, error));
        EXPECT_TRUE(Contains(error, "read from")) << error.GetString();
        EXPECT_TRUE(Contains(error, source)) << error.GetString();
        EXPECT_EQ(ReadFile(source), model);
        EXPECT_EQ(ListFolder(dir.path()), before);  // nothing written, no temporary file left
    }

    // Another file, even one with the same bytes, is no source.
    test_kit::WriteFile(dir.File("copy.stl"), model);
    CString error;
    // A separate file with the same bytes is overwritten, while the source stays as it was.
    EXPECT_TRUE(tlmio::Write3dmFile(MeshList({Tetrahedron()}), dir.File("copy.stl").c_str(), 0, 3, provenance, error))
        << error.GetString();
    EXPECT_EQ(ReadFile(source), model);
}

#ifndef _WIN32

TEST(Write3dmFile, ReportsAFullDisk)
{
    CString error;
    // Every write to /dev/full fails with ENOSPC, and the large mesh makes the writer reach a
    // write.
    EXPECT_FALSE(tlmio::Write3dmFile(MeshList({ScatteredMesh(20000, 100)}), "/dev/full", 0, 3, error));
    EXPECT_TRUE(Contains(error, "\"/dev/full\"")) << error.GetString();
    EXPECT_TRUE(Contains(error, std::strerror(ENOSPC))) << error.GetString();
}

// The two below run the writer in a child process, which may change its limits and identity.
int ExitCodeOfWriteUnderFileSizeLimit(const ON_ClassArray<ON_Mesh>& meshes, const std::string& folder,
                                      const std::string& path)
{
    // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of ending the process.
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit = {256 * 1024, 256 * 1024};  // files beyond this fail to grow
    setrlimit(RLIMIT_FSIZE, &limit);
    CString error;
    const bool written = tlmio::Write3dmFile(meshes, path.c_str(), 0, 3, error);
    std::fprintf(stderr, "%s\n", error.GetString());
    // The child passes only if the write is refused with EFBIG's text and the path, the old file
    // is intact, and no temporary file is left beside it.
    const bool ok = !written && Contains(error, path) && Contains(error, std::strerror(EFBIG)) &&
                    ReadFile(path) == "the previous model" &&
                    ListFolder(folder) == std::vector<std::string>{"kept.3dm"};
    return ok ? 0 : 1;
}

TEST(Write3dmFileDeathTest, KeepsTheExistingFileWhenAWriteFailsMidway)
{
    ScratchDir dir;
    const std::string path = dir.File("kept.3dm");
    test_kit::WriteFile(path, "the previous model");
    // 100000 scattered vertices make a file far larger than the 256 KiB limit.
    const ON_ClassArray<ON_Mesh> meshes = MeshList({ScatteredMesh(100000, 1000)});
    // The child's exit code carries the result; 0 is the only pass.
    EXPECT_EXIT(std::exit(ExitCodeOfWriteUnderFileSizeLimit(meshes, dir.path(), path)), ::testing::ExitedWithCode(0),
                "");
}

int ExitCodeOfWriteAsOrdinaryUser(const std::string& path)
{
    // Permissions do not bind root: test as nobody then.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
        return 2;
    CString error;
    const bool written = tlmio::Write3dmFile(MeshList({Tetrahedron()}), path.c_str(), 0, 3, error);
    std::fprintf(stderr, "%s\n", error.GetString());
    // Passes only when the refusal names the path and carries EACCES's text.
    return !written && Contains(error, path) && Contains(error, std::strerror(EACCES)) ? 0 : 1;
}

TEST(Write3dmFileDeathTest, ReportsAFolderWithoutWritePermission)
{
    ScratchDir dir;
    const std::string path = dir.File("model.3dm");
    // Read and execute only: the folder can be searched, but no file can be created in it.
    chmod(dir.path().c_str(), 0555);
    EXPECT_EXIT(std::exit(ExitCodeOfWriteAsOrdinaryUser(path)), ::testing::ExitedWithCode(0), "");
    // Restored in the parent, which keeps its rights; the folder must still be empty, so not even
    // a temporary file was made.
    chmod(dir.path().c_str(), 0755);
    EXPECT_TRUE(ListFolder(dir.path()).empty());
}

#endif  // _WIN32
