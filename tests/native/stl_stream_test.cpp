// The reader takes files a block at a time: wherever a block ends (inside a number, a keyword, a
// CRLF, a binary record or the byte order mark) it gives what a read of the whole file gives, the
// same meshes or the same error text, and it never holds the whole file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "stl_test_fixtures.h"
#include "tests/kit/test_folders.h"
#include "tlmio/stl_reader.h"

using namespace stl_test;

namespace {

struct Outcome {
    bool ok = false;
    CString error;
    ON_ClassArray<ON_Mesh> meshes;
};

Outcome ReadInBlocks(const std::string& bytes, std::size_t blockSize, std::size_t threadedFacetCount)
{
    Outcome outcome;
    tlmio::StlReadOptions options;
    options.blockSize = blockSize;
    options.threadedFacetCount = threadedFacetCount;
    outcome.ok = tlmio::ReadStlBytes(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), "blocks.stl",
                                     outcome.meshes, options, outcome.error);
    return outcome;
}

template <typename T>
bool SameBytes(const ON_SimpleArray<T>& a, const ON_SimpleArray<T>& b)
{
    return a.Count() == b.Count() &&
           (a.Count() == 0 || std::memcmp(a.Array(), b.Array(), sizeof(T) * std::size_t(a.Count())) == 0);
}

void ExpectSameOutcome(const Outcome& whole, const Outcome& blocks, const std::string& what)
{
    ASSERT_EQ(whole.ok, blocks.ok) << what << ": " << blocks.error.GetString();
    EXPECT_STREQ(whole.error.GetString(), blocks.error.GetString()) << what;
    ASSERT_EQ(whole.meshes.Count(), blocks.meshes.Count()) << what;
    for (int i = 0; i < whole.meshes.Count(); ++i) {
        const ON_Mesh& a = whole.meshes[i];
        const ON_Mesh& b = blocks.meshes[i];
        EXPECT_TRUE(SameBytes(a.m_V, b.m_V) && SameBytes(a.m_N, b.m_N) && SameBytes(a.m_F, b.m_F) &&
                    SameBytes(a.m_FN, b.m_FN))
            << what << ", mesh " << i;
    }
}

// Every block size up to the file's length puts the first block edge at every byte; small
// sizes put many edges in the same file. One thread and two.
void ExpectSameInAnyBlocks(const std::string& bytes, const std::string& name)
{
    const Outcome whole = ReadInBlocks(bytes, bytes.size() + 1, 1u << 30);
    for (std::size_t blockSize = 1; blockSize <= bytes.size(); ++blockSize)
        for (std::size_t threaded : {std::size_t(1), std::size_t(1) << 30})
            ExpectSameOutcome(
                whole, ReadInBlocks(bytes, blockSize, threaded),
                name + ", blocks of " + std::to_string(blockSize) + (threaded == 1 ? ", two threads" : ", one thread"));
}

std::string WithCrlf(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

}  // namespace

TEST(StlBlocks, AnyBlockEdgeGivesTheMeshesOfAWholeRead)
{
    std::vector<Facet> cube = Cube();
    const std::vector<Facet> tip(cube.begin(), cube.begin() + 3);
    // Numbers in several notations, so that edges fall inside exponents and signs.
    std::string numbers = AsciiStl(tip, "numbers");
    numbers.replace(numbers.find("vertex 0 "), 9, "vertex -0.0e+0 ");
    numbers.replace(numbers.find("vertex 1 "), 9, "vertex +1E0 ");
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"ASCII with a byte order mark and CRLF", "\xEF\xBB\xBF" + WithCrlf(AsciiStl(tip, "bom"))},
        {"ASCII numbers", numbers},
        {"two ASCII solids, the second on one line",
         AsciiStl(tip, "first") +
             "solid second facet normal 0 0 1 outer loop vertex 0 0 0 vertex 1 0 0 vertex 0 1 0 endloop endfacet "
             "endsolid second"},
        {"binary", BinaryStl(tip, "solid binary")},
    };
    for (const auto& c : cases)
        ExpectSameInAnyBlocks(c.bytes, c.name);
}

TEST(StlBlocks, FaultsKeepTheirTextsInAnyBlocks)
{
    const std::vector<Facet> cube = Cube();
    const std::vector<Facet> tip(cube.begin(), cube.begin() + 2);
    const std::string ascii = WithCrlf(AsciiStl(tip));
    std::string nonFinite = ascii;
    nonFinite.replace(nonFinite.rfind("vertex ") + 7, 1, "inf");
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"cut inside a facet", ascii.substr(0, ascii.size() / 2)},
        {"a keyword misspelt",
         ascii.substr(0, ascii.find("endloop")) + "endlop" + ascii.substr(ascii.find("endloop") + 7)},
        {"a non-finite corner", nonFinite},
        {"binary cut short", BinaryStl(tip).substr(0, 84 + 75)},
        {"binary with a non-finite corner",
         BinaryStl({Tri(cube[0].corner[0], cube[0].corner[1], std::vector<float>{0, HUGE_VALF, 0}.data())})},
    };
    for (const auto& c : cases) {
        ASSERT_FALSE(ReadInBlocks(c.bytes, c.bytes.size() + 1, 1u << 30).ok) << c.name;
        ExpectSameInAnyBlocks(c.bytes, c.name);
    }
}

#ifdef __linux__

namespace {

// The process's peak resident memory in KiB since the last ResetPeak.
long PeakKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, 6, "VmHWM:") == 0)
            return std::stol(line.substr(6));
    return -1;
}

bool ResetPeak()
{
    std::FILE* file = std::fopen("/proc/self/clear_refs", "w");
    if (!file)
        return false;
    const bool written = std::fputs("5", file) >= 0;
    return std::fclose(file) == 0 && written;
}

// `bytes` of STL: a cube, then facets without area (dropped, so the result stays small) up to
// the size.
void WriteLargeStl(const std::string& path, bool binary, std::size_t bytes)
{
    const std::vector<Facet> cube = Cube();
    const float a[3] = {0, 0, 0}, b[3] = {1, 2, 3};
    const Facet flat = Tri(a, b, b);
    std::ofstream out(path, std::ios::binary);
    if (binary) {
        const std::size_t count = (bytes - 84) / 50;
        std::vector<Facet> facets = cube;
        facets.resize(count, flat);
        out << BinaryStl(facets);
        return;
    }
    std::string text = AsciiStl(cube, "big");
    text.resize(text.size() - std::strlen("endsolid big\n"));
    out << text;
    const std::string filler = AsciiStl({flat}, "x").substr(std::strlen("solid x\n"));
    const std::string record = filler.substr(0, filler.size() - std::strlen("endsolid x\n"));
    std::string piece;
    while (piece.size() < (std::size_t(1) << 20))
        piece += record;
    for (std::size_t written = text.size(); written < bytes; written += piece.size())
        out << piece;
    out << "endsolid big\n";
}

}  // namespace

TEST(StlBlocks, ALargeFileIsNeverHeldWhole)
{
    test_kit::ScratchDir dir;
    const std::size_t fileBytes = std::size_t(200) << 20;
    for (bool binary : {true, false}) {
        SCOPED_TRACE(binary ? "binary" : "ASCII");
        const std::string path = dir.File(binary ? "large.bin.stl" : "large.ascii.stl");
        WriteLargeStl(path, binary, fileBytes);
        if (!ResetPeak())
            GTEST_SKIP() << "the peak memory counter cannot be reset here";
        const long before = PeakKb();
        ON_ClassArray<ON_Mesh> meshes;
        CString error;
        ASSERT_TRUE(tlmio::ReadStlFile(path.c_str(), meshes, tlmio::StlReadOptions(), error)) << error.GetString();
        const long grown = PeakKb() - before;
        std::remove(path.c_str());
        ASSERT_EQ(meshes.Count(), 1);
        EXPECT_EQ(meshes[0].FaceCount(), 12);
        // A whole-file read grows by more than the file's size. A binary file's position table
        // is sized ahead for half as many positions as its header announces facets.
        EXPECT_LT(grown, long(fileBytes / 1024 / 2)) << "peak grew by " << grown << " KiB";
        std::printf("[ peak     ] %s: %ld KiB above the start for a %zu MiB file\n", binary ? "binary" : "ASCII", grown,
                    fileBytes >> 20);
    }
}

#endif
