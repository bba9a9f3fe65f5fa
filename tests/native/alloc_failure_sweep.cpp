// The mesh-file library when memory runs out: each operation is run once to count its
// allocations, then again for every one of them with that allocation failing (and again with it
// and all later ones failing). Every run must report failure through the library's interface,
// never by an exception, keep the caller's mesh list and files as they were and leak nothing.
// Built with AddressSanitizer and the allocator of link_wrapped_allocator.cpp.
#include <gtest/gtest.h>

#include <sanitizer/lsan_interface.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "link_wrapped_allocator.h"
#include "stl_test_fixtures.h"
#include "tests/kit/files.h"
#include "tests/kit/test_folders.h"
#include "tlmio/TLMIO.h"

using link_wrapped_allocator::Failure;
using test_kit::ListFolder;
using test_kit::ReadFile;
using test_kit::ScratchDir;

namespace {

struct SweepCase {
    std::function<void()> prepare;  // outside the counted window: fresh arguments and files
    std::function<int()> run;       // the library call, inside the window
    std::function<CString()> lastError;
    std::function<void()> expectUnchanged;  // the caller's state after a failed run
    std::string path;                       // the file the error text must name
};

std::string Lowercase(const char* text)
{
    std::string lower(text);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

const char* FailureName(Failure failure)
{
    return failure == Failure::kOne ? "only allocation " : "allocations from ";
}

void ExpectCleanFailure(const SweepCase& c, Failure failure, long failAt)
{
    c.prepare();
    link_wrapped_allocator::Start(failure, failAt);
    int result = -1;
    bool threw = false;
    try {
        result = c.run();
    } catch (...) {
        threw = true;
    }
    const link_wrapped_allocator::Window window = link_wrapped_allocator::Stop();
    SCOPED_TRACE(testing::Message() << FailureName(failure) << failAt << " failing");

    EXPECT_FALSE(threw) << "an exception left the library";
    EXPECT_EQ(result, 0);
    EXPECT_GE(window.failed, 1);
    const CString error = c.lastError();
    if (failure == Failure::kOne) {
        // With memory back, the text says what happened; when it stays exhausted it may be empty.
        EXPECT_NE(Lowercase(error).find("not enough memory"), std::string::npos) << error.GetString();
        EXPECT_GE(error.Find(c.path.c_str()), 0) << error.GetString();
    }
    // The error text is the one block a failed run may leave behind.
    EXPECT_FALSE(window.overflow);
    EXPECT_EQ(window.stillLive, error.IsEmpty() ? 0 : 1);
    c.expectUnchanged();
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
}

// Returns how many allocations the operation makes.
long Sweep(const SweepCase& c)
{
    c.prepare();
    EXPECT_EQ(c.run(), 1) << c.lastError().GetString();  // first use: one-time set-ups
    c.prepare();
    link_wrapped_allocator::Start();
    const int result = c.run();
    const long count = link_wrapped_allocator::Stop().allocations;
    EXPECT_EQ(result, 1) << c.lastError().GetString();
    EXPECT_GT(count, 0);
    for (Failure failure : {Failure::kOne, Failure::kFromThenOn}) {
        for (long k = 1; k <= count && !testing::Test::HasFailure(); ++k)
            ExpectCleanFailure(c, failure, k);
    }
    return count;
}

bool SameArray(const void* a, const void* b, int count, std::size_t size)
{
    return count == 0 || std::memcmp(a, b, static_cast<std::size_t>(count) * size) == 0;
}

void ExpectSameMeshes(const ON_ClassArray<ON_Mesh>& actual, const ON_ClassArray<ON_Mesh>& expected)
{
    ASSERT_EQ(actual.Count(), expected.Count());
    for (int i = 0; i < actual.Count(); ++i) {
        const ON_Mesh& a = actual[i];
        const ON_Mesh& e = expected[i];
        ASSERT_EQ(a.VertexCount(), e.VertexCount());
        ASSERT_EQ(a.FaceCount(), e.FaceCount());
        ASSERT_EQ(a.m_N.Count(), e.m_N.Count());
        ASSERT_EQ(a.m_FN.Count(), e.m_FN.Count());
        EXPECT_TRUE(SameArray(a.m_V.Array(), e.m_V.Array(), a.VertexCount(), sizeof(ON_3fPoint)));
        EXPECT_TRUE(SameArray(a.m_F.Array(), e.m_F.Array(), a.FaceCount(), sizeof(ON_MeshFace)));
        EXPECT_TRUE(SameArray(a.m_N.Array(), e.m_N.Array(), a.m_N.Count(), sizeof(ON_3fVector)));
        EXPECT_TRUE(SameArray(a.m_FN.Array(), e.m_FN.Array(), a.m_FN.Count(), sizeof(ON_3fVector)));
    }
}

// What the caller's list already holds before a read.
ON_ClassArray<ON_Mesh> EarlierMeshes()
{
    ON_ClassArray<ON_Mesh> meshes;
    ON_Mesh& mesh = meshes.AppendNew();
    mesh.SetVertex(0, ON_3fPoint(0, 0, 0));
    mesh.SetVertex(1, ON_3fPoint(1, 0, 0));
    mesh.SetVertex(2, ON_3fPoint(0, 1, 0));
    mesh.SetTriangle(0, 0, 1, 2);
    return meshes;
}

struct StlFixture {
    const char* name;
    std::string bytes;
};

std::vector<StlFixture> StlFixtures()
{
    using namespace stl_test;
    const float o[3] = {0, 0, 0}, x[3] = {1, 0, 0}, y[3] = {0, 1, 0}, z[3] = {0, 0, 1};
    std::vector<Facet> tetrahedron = {Tri(o, y, x), Tri(o, x, z), Tri(o, z, y), Tri(x, y, z)};
    StoreGeometricNormals(tetrahedron);
    // Enough vertices in each that the writer deflates their arrays.
    return {
        {"binary cube", BinaryStl(Cube())},
        {"ASCII, two solids", AsciiStl(tetrahedron, "tetrahedron") + AsciiStl(Cylinder(6), "cylinder")},
        {"binary cylinder read on two threads", BinaryStl(Cylinder(256))},  // 1024 facets
    };
}

// A grid with normals whose arrays are large enough to be packed on two threads.
ON_Mesh LargeGrid()
{
    const int side = 300;
    ON_Mesh mesh;
    for (int j = 0; j < side; ++j)
        for (int i = 0; i < side; ++i) {
            mesh.SetVertex(mesh.VertexCount(), ON_3fPoint(float(i), float(j), float((i * j) % 7)));
            mesh.SetVertexNormal(mesh.VertexCount() - 1, ON_3fVector(0, 0, 1));
        }
    for (int j = 0; j + 1 < side; j += 2)
        for (int i = 0; i + 1 < side; i += 2)
            mesh.SetQuad(mesh.FaceCount(), j * side + i, j * side + i + 1, (j + 1) * side + i + 1, (j + 1) * side + i);
    return mesh;
}

}  // namespace

TEST(AllocationFailure, ReadingLeavesTheMeshListAsItWas)
{
    ScratchDir dir;
    for (const StlFixture& fixture : StlFixtures()) {
        SCOPED_TRACE(fixture.name);
        const std::string path = dir.File("input.stl");
        test_kit::WriteFile(path, fixture.bytes);
        const ON_ClassArray<ON_Mesh> earlier = EarlierMeshes();
        ON_ClassArray<ON_Mesh> meshes;
        CString pathArgument;  // moved into the call, so that copying it is not counted
        SweepCase c;
        c.prepare = [&] {
            meshes = earlier;
            pathArgument = path.c_str();
        };
        c.run = [&] { return TLMSTL::STLToMesh(std::move(pathArgument), meshes); };
        c.lastError = [] { return TLMSTL::GetError(); };
        c.expectUnchanged = [&] { ExpectSameMeshes(meshes, earlier); };
        c.path = path;
        const long count = Sweep(c);
        std::printf("[ sweep    ] reading the %s: %ld allocations, each failed alone and onwards\n", fixture.name,
                    count);
    }
}

TEST(AllocationFailure, WritingLeavesNoFileAndKeepsTheEarlierOne)
{
    ScratchDir dir;
    struct WriteCase {
        std::string name;
        ON_ClassArray<ON_Mesh> meshes;
    };
    std::vector<WriteCase> cases;
    for (const StlFixture& fixture : StlFixtures()) {
        const std::string input = dir.File("input.stl");
        test_kit::WriteFile(input, fixture.bytes);
        cases.push_back({std::string("the meshes of the ") + fixture.name, {}});
        ASSERT_EQ(TLMSTL::STLToMesh(input.c_str(), cases.back().meshes), 1) << TLMSTL::GetError().GetString();
        std::remove(input.c_str());
    }
    cases.push_back({"a grid packed on two threads", {}});
    cases.back().meshes.Append(LargeGrid());

    for (std::size_t i = 0; i < cases.size(); ++i) {
        const WriteCase& write = cases[i];
        SCOPED_TRACE(write.name);
        // Some targets hold an earlier file, the others do not exist yet.
        const bool earlierFile = i % 2 == 0;
        const std::string path = dir.File("model.3dm");
        const std::string earlierBytes = "an earlier model";
        std::vector<std::string> before;
        CString pathArgument;
        SweepCase c;
        c.prepare = [&] {
            std::remove(path.c_str());
            if (earlierFile)
                test_kit::WriteFile(path, earlierBytes);
            before = ListFolder(dir.path());
            pathArgument = path.c_str();
        };
        c.run = [&] { return TLM3DM::MeshTo3DM(write.meshes, std::move(pathArgument), 0, 3); };
        c.lastError = [] { return TLM3DM::GetError(); };
        c.expectUnchanged = [&] {
            EXPECT_EQ(ListFolder(dir.path()), before);
            if (earlierFile) {
                EXPECT_EQ(ReadFile(path), earlierBytes);
            }
        };
        c.path = path;
        const long count = Sweep(c);
        std::printf("[ sweep    ] writing %s: %ld allocations, each failed alone and onwards\n", write.name.c_str(),
                    count);
    }
}
