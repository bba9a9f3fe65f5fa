// The tests' STL encoder streamed to a file writes the bytes it builds in memory, across the
// flushes of its buffer, and a write that fails stays failed.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "stl_test_fixtures.h"
#include "tests/kit/stl_encoder.h"
#include "tests/kit/files.h"
#include "tests/kit/test_folders.h"

using namespace stl_test;
using test_kit::StlFileStream;
using test_kit::StlNumbers;

TEST(StlFileStream, WritesWhatTheEncoderBuildsInMemory)
{
    const std::vector<Facet> facets = Cylinder(6000);  // 24,000 facets: past the buffer in either form
    const struct {
        const char* name;
        bool ascii;
        StlNumbers numbers;
    } cases[] = {
        {"binary", false, StlNumbers::Shortest},
        {"ASCII, shortest numbers", true, StlNumbers::Shortest},
        {"ASCII, exponents", true, StlNumbers::Exponent},
    };
    test_kit::ScratchDir dir;
    // Every case opens the same path with "wb", which truncates the previous case's output.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File("streamed.stl");
        std::FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        // ok gathers every call's result; once it is false, the && stops the remaining facets from
        // being written.
        bool ok = true;
        {
            // The stream's scope ends before fclose, so it is finished with the file before the
            // file is closed.
            StlFileStream out(file);
            // ASCII framing goes straight into the pending buffer, while binary has a header call
            // that needs the facet count up front.
            if (c.ascii)
                test_kit::AppendSolidBegin(out.Pending(), "cylinder");
            else
                ok = out.Header("binary", static_cast<std::uint32_t>(facets.size()));
            for (const Facet& f : facets)
                ok = ok && (c.ascii ? out.AsciiFacet(f, c.numbers) : out.Facet(f));
            if (c.ascii)
                test_kit::AppendSolidEnd(out.Pending(), "cylinder");
            // Flush is called first so that it runs even when ok is already false.
            ok = out.Flush() && ok;
        }
        std::fclose(file);
        EXPECT_TRUE(ok);
        const std::string expected = c.ascii ? AsciiStl(facets, "cylinder", c.numbers) : BinaryStl(facets);
        const std::string written = test_kit::ReadFile(path);
        EXPECT_TRUE(written == expected) << written.size() << " bytes written, " << expected.size() << " expected";
    }
}

TEST(StlFileStream, AFailedWriteStaysFailed)
{
    test_kit::ScratchDir dir;
    const std::string path = dir.File("read-only.stl");
    test_kit::WriteFile(path, "");
    std::FILE* file = std::fopen(path.c_str(), "rb");  // a stream that takes no writing
    ASSERT_NE(file, nullptr);
    {
        StlFileStream out(file);
        EXPECT_TRUE(out.Header("binary", 1));  // only gathered so far
        // The gathered header reaches the read-only stream here, and the write fails.
        EXPECT_FALSE(out.Flush());
        // After the failed flush, a later facet is refused at once instead of being gathered
        // again.
        EXPECT_FALSE(out.Facet(Cube().front()));
        EXPECT_FALSE(out.Flush());
    }
    std::fclose(file);
}
