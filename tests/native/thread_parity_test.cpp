// The reader and the writer hand part of their work to a second thread above a size threshold.
// With the thresholds at both extremes the same inputs must give the same meshes and files.
#include <gtest/gtest.h>

#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include "archive_walk.h"
#include "stl_test_fixtures.h"
#include "tests/kit/files.h"
#include "tests/kit/test_folders.h"
#include "tlmio/3dm_writer.h"
#include "tlmio/stl_reader.h"

using namespace stl_test;

namespace {

// Zero as the threshold sends work of any size to the second thread, while the largest size_t
// keeps every input under the threshold and on one thread, so the two reads differ only in
// threading.
constexpr std::size_t kAlways = 0;
constexpr std::size_t kNever = std::numeric_limits<std::size_t>::max();

template <typename T>
void AppendArray(std::string& out, const ON_SimpleArray<T>& array)
{
    // Raw bytes of Count elements are copied, so equal strings demand bit-identical floats and
    // indices with no tolerance; the '|' after each array keeps a boundary between arrays in the
    // compared text.
    out.append(reinterpret_cast<const char*>(array.Array()), sizeof(T) * std::size_t(array.Count()));
    out.push_back('|');
}

// Every array of every mesh, byte for byte.
std::string MeshBytes(const ON_ClassArray<ON_Mesh>& meshes)
{
    std::string bytes;
    // Meshes and their arrays go in a fixed order, so a difference in mesh order or count also
    // shows.
    for (int i = 0; i < meshes.Count(); ++i) {
        AppendArray(bytes, meshes[i].m_V);
        AppendArray(bytes, meshes[i].m_F);
        AppendArray(bytes, meshes[i].m_N);
        AppendArray(bytes, meshes[i].m_FN);
    }
    return bytes;
}

ON_ClassArray<ON_Mesh> ReadWithThreshold(const std::string& stl, double crease, std::size_t threadedFacetCount)
{
    tlmio::StlReadOptions options;
    options.creaseAngleDegrees = crease;
    options.threadedFacetCount = threadedFacetCount;
    ON_ClassArray<ON_Mesh> meshes;
    CString error;
    // A failed read is recorded but still returns its meshes; an empty result then stops the case
    // at the ASSERT_GT below.
    EXPECT_TRUE(tlmio::ReadStlBytes(reinterpret_cast<const unsigned char*>(stl.data()), stl.size(), "parity.stl",
                                    meshes, options, error))
        << error.GetString();
    return meshes;
}

// The objects' own fields of the written file (the random object ids sit in their attributes).
std::vector<std::string> WrittenObjects(const ON_ClassArray<ON_Mesh>& meshes, std::size_t smallestArrayForThread)
{
    test_kit::ScratchDir dir;
    const std::string path = dir.File("parity.3dm");
    tlmio::detail::WriterTuning tuning;
    tuning.smallestArrayForThread = smallestArrayForThread;
    CString error;
    const bool written =
        tlmio::detail::Write3dmFileTuned(meshes, path.c_str(), 0, 3, tlmio::LibraryProvenance(), tuning, error);
    EXPECT_TRUE(written) << error.GetString();
    const archive_test::ArchiveWalk walk = archive_test::WalkArchive(test_kit::ReadFile(path), 3);
    // gtest builds the message only when the expectation fails, so front() is reached only when
    // problems is non-empty.
    EXPECT_TRUE(walk.problems.empty()) << walk.problems.front();
    return walk.objectClassData;
}

}  // namespace

TEST(ThreadParity, OneAndTwoThreadsReadAndWriteTheSame)
{
    // 700 segments times four facets each gives 2800; each cap centre is a corner of 700 facets.
    const std::vector<Facet> cylinder = Cylinder(700);  // 2800 facets, two busy cap centres
    std::vector<Facet> withDegenerate = cylinder;
    // Two equal corners make a facet of zero area.
    withDegenerate.push_back(Tri(cylinder[0].corner[0], cylinder[0].corner[0], cylinder[0].corner[1]));
    const struct {
        const char* what;
        std::string stl;
    } inputs[] = {
        {"binary cube", BinaryStl(Cube())},
        {"binary cylinder", BinaryStl(cylinder)},
        {"binary cylinder with a degenerate facet", BinaryStl(withDegenerate)},
        {"ASCII cylinder and cube", AsciiStl(cylinder, "side") + AsciiStl(Cube(), "block")},
    };
    for (const auto& input : inputs) {
        for (double crease : {0.0, 30.0, 180.0}) {
            SCOPED_TRACE(std::string(input.what) + ", crease " + std::to_string(crease));
            const ON_ClassArray<ON_Mesh> oneThread = ReadWithThreshold(input.stl, crease, kNever);
            const ON_ClassArray<ON_Mesh> twoThreads = ReadWithThreshold(input.stl, crease, kAlways);
            // Guards against both reads failing alike, which would give two equal empty strings.
            ASSERT_GT(oneThread.Count(), 0);
            EXPECT_EQ(MeshBytes(oneThread), MeshBytes(twoThreads));

            // The one-thread meshes serve as the writer's input because the read comparison above
            // has already shown both reads equal; written with and without the thread, the files
            // must hold one object per mesh and identical object data.
            const std::vector<std::string> written = WrittenObjects(oneThread, kNever);
            EXPECT_EQ(written.size(), std::size_t(oneThread.Count()));
            EXPECT_EQ(written, WrittenObjects(oneThread, kAlways));
        }
    }
}
