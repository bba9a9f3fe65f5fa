// Writes the large binary STL files that the 32-bit tests feed the converter, faster than a script
// could: a torus (a welded, smooth model), a soup of facets whose corners are all distinct (nothing
// welds, so the reader's arrays grow with every facet), and a file whose header announces a count
// with zero-filled facets (sized by extending the file, which costs no writing).
//
//   stl_fixture_writer torus PATH U V        2UV facets
//   stl_fixture_writer ascii-torus PATH U V  the same torus as ASCII STL (nine digits a number)
//   stl_fixture_writer distinct PATH COUNT   COUNT facets, 3 * COUNT distinct corners
//   stl_fixture_writer announce PATH COUNT   header says COUNT, facets all zero
#include <windows.h>
#include <io.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/kit/stl_encoder.h"
#include "tests/kit/torus_grid.h"

namespace {

using test_kit::StlFileStream;
using test_kit::Tri;  // zero normal: readers compute their own

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

const char kLabel[] = "binary STL written by the tests";

bool WriteTorus(StlFileStream& out, int nu, int nv)
{
    const auto corners = test_kit::TorusCorners(nu, nv);
    return out.Header(kLabel, static_cast<std::uint32_t>(2 * nu * nv)) &&
           test_kit::VisitTorusFacets(
               nu, nv,
               [&](std::size_t a, std::size_t b, std::size_t c) {
                   return out.Facet(Tri(corners[a].data(), corners[b].data(), corners[c].data()));
               }) &&
           out.Flush();
}

// Each corner's vertex line is printed once and repeated in every facet that uses it.
bool WriteAsciiTorus(StlFileStream& out, int nu, int nv)
{
    const test_kit::StlNumbers numbers = test_kit::StlNumbers::Shortest;
    std::vector<std::string> lines;
    for (const auto& corner : test_kit::TorusCorners(nu, nv)) {
        lines.emplace_back();
        test_kit::AppendAsciiVertex(lines.back(), corner.data(), numbers);
    }
    const float zero[3] = {0, 0, 0};
    std::string begin;
    test_kit::AppendAsciiFacetBegin(begin, zero, numbers);
    auto facet = [&](std::size_t a, std::size_t b, std::size_t c) {
        std::string& pending = out.Pending();
        pending.append(begin).append(lines[a]).append(lines[b]).append(lines[c]);
        test_kit::AppendAsciiFacetEnd(pending);
        return out.Written();
    };
    test_kit::AppendSolidBegin(out.Pending(), "torus");
    const bool ok = out.Written() && test_kit::VisitTorusFacets(nu, nv, facet);
    test_kit::AppendSolidEnd(out.Pending(), "torus");
    return out.Flush() && ok;
}

// Facet f has corners (x, y, 0), (x + 0.5, y, 1), (x, y + 0.5, 2) with x = f mod 2^20, y = f div 2^20:
// exact floats, no two corners alike, no facet degenerate.
bool WriteDistinct(StlFileStream& out, std::uint32_t count)
{
    if (!out.Header(kLabel, count))
        return false;
    for (std::uint32_t f = 0; f < count; ++f) {
        const float x = float(f & 0xFFFFF), y = float(f >> 20);
        const float a[3] = {x, y, 0.0f}, b[3] = {x + 0.5f, y, 1.0f}, c[3] = {x, y + 0.5f, 2.0f};
        if (!out.Facet(Tri(a, b, c)))
            return false;
    }
    return out.Flush();
}

// The header, then the file extended to the announced size, which costs no writing.
bool WriteAnnounced(StlFileStream& out, std::FILE* file, std::uint32_t count)
{
    if (!out.Header(kLabel, count) || !out.Flush())
        return false;
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    LARGE_INTEGER size;
    size.QuadPart = static_cast<LONGLONG>(84 + 50 * static_cast<std::uint64_t>(count));
    return SetFilePointerEx(handle, size, nullptr, FILE_BEGIN) && SetEndOfFile(handle);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(
            stderr,
            "usage: stl_fixture_writer torus|ascii-torus PATH U V | distinct PATH COUNT | announce PATH COUNT\n");
        return 2;
    }
    File file(std::fopen(argv[2], "wb"));
    if (!file) {
        std::fprintf(stderr, "stl_fixture_writer: cannot create %s (%s)\n", argv[2], std::strerror(errno));
        return 1;
    }
    StlFileStream out(file.get());
    const std::uint32_t count = static_cast<std::uint32_t>(std::strtoul(argv[3], nullptr, 10));
    bool ok = false;
    if (std::strcmp(argv[1], "torus") == 0 && argc == 5)
        ok = WriteTorus(out, std::atoi(argv[3]), std::atoi(argv[4]));
    else if (std::strcmp(argv[1], "ascii-torus") == 0 && argc == 5)
        ok = WriteAsciiTorus(out, std::atoi(argv[3]), std::atoi(argv[4]));
    else if (std::strcmp(argv[1], "distinct") == 0)
        ok = WriteDistinct(out, count);
    else if (std::strcmp(argv[1], "announce") == 0)
        ok = WriteAnnounced(out, file.get(), count);
    else {
        std::fprintf(stderr, "stl_fixture_writer: unknown form %s\n", argv[1]);
        return 2;
    }
    if (!ok) {
        std::fprintf(stderr, "stl_fixture_writer: writing %s failed (%s, error %lu)\n", argv[2], std::strerror(errno),
                     GetLastError());
        return 1;
    }
    return 0;
}
