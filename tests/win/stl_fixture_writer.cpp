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

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Corner {
    float x, y, z;
};

class StlOut {
public:
    explicit StlOut(const char* path)
        : m_file(CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr))
    {
    }
    StlOut(const StlOut&) = delete;
    StlOut& operator=(const StlOut&) = delete;
    ~StlOut()
    {
        if (m_file != INVALID_HANDLE_VALUE)
            CloseHandle(m_file);
    }
    bool Opened() const { return m_file != INVALID_HANDLE_VALUE; }

    bool Text(const char* text, std::size_t size)
    {
        m_pending.insert(m_pending.end(), text, text + size);
        return m_pending.size() < (1u << 20) || Flush();
    }
    bool Header(std::uint32_t count)
    {
        char header[84] = "binary STL written by the tests";
        std::memcpy(header + 80, &count, 4);
        return Write(header, sizeof header);
    }
    bool Facet(const Corner& a, const Corner& b, const Corner& c)
    {
        unsigned char facet[50] = {};  // zero normal: readers compute their own
        std::memcpy(facet + 12, &a, 12);
        std::memcpy(facet + 24, &b, 12);
        std::memcpy(facet + 36, &c, 12);
        m_pending.insert(m_pending.end(), facet, facet + sizeof facet);
        return m_pending.size() < (1u << 20) || Flush();
    }
    bool Flush()
    {
        const bool ok = Write(m_pending.data(), m_pending.size());
        m_pending.clear();
        return ok;
    }
    bool ExtendTo(std::uint64_t size)
    {
        LARGE_INTEGER at;
        at.QuadPart = static_cast<LONGLONG>(size);
        return SetFilePointerEx(m_file, at, nullptr, FILE_BEGIN) && SetEndOfFile(m_file);
    }

private:
    bool Write(const void* bytes, std::size_t size)
    {
        DWORD written = 0;
        return WriteFile(m_file, bytes, static_cast<DWORD>(size), &written, nullptr) && written == size;
    }

    HANDLE m_file;
    std::vector<unsigned char> m_pending;
};

// The grid corners of a torus of nu x nv cells, each computed once as float.
std::vector<Corner> TorusCorners(int nu, int nv)
{
    const double major = 40.0, minor = 15.0;
    std::vector<Corner> corners;
    for (int i = 0; i < nu; ++i) {
        const double u = 2 * kPi * i / nu;
        for (int j = 0; j < nv; ++j) {
            const double v = 2 * kPi * j / nv;
            const double ring = major + minor * std::cos(v);
            corners.push_back({float(ring * std::cos(u)), float(ring * std::sin(u)), float(minor * std::sin(v))});
        }
    }
    return corners;
}

// Every facet of the torus (2 * nu * nv), in order, by the indices of its corners.
template <typename Visit>
bool VisitTorus(int nu, int nv, Visit&& visit)
{
    auto at = [&](int i, int j) { return static_cast<std::size_t>((i % nu) * nv + (j % nv)); };
    for (int i = 0; i < nu; ++i)
        for (int j = 0; j < nv; ++j)
            if (!visit(at(i, j), at(i + 1, j), at(i + 1, j + 1)) || !visit(at(i, j), at(i + 1, j + 1), at(i, j + 1)))
                return false;
    return true;
}

bool WriteTorus(StlOut& out, int nu, int nv)
{
    const std::vector<Corner> corners = TorusCorners(nu, nv);
    return out.Header(static_cast<std::uint32_t>(2 * nu * nv)) &&
           VisitTorus(nu, nv,
                      [&](std::size_t a, std::size_t b, std::size_t c) {
                          return out.Facet(corners[a], corners[b], corners[c]);
                      }) &&
           out.Flush();
}

// Each corner's vertex line is printed once and repeated in every facet that uses it.
bool WriteAsciiTorus(StlOut& out, int nu, int nv)
{
    std::vector<std::string> lines;
    for (const Corner& c : TorusCorners(nu, nv)) {
        char line[128];
        const int size = std::snprintf(line, sizeof line, "      vertex %.9g %.9g %.9g\n", c.x, c.y, c.z);
        lines.emplace_back(line, static_cast<std::size_t>(size));
    }
    const std::string head = "solid torus\n", tail = "endsolid torus\n";
    const std::string open = "  facet normal 0 0 0\n    outer loop\n", close = "    endloop\n  endfacet\n";
    auto facet = [&](std::size_t a, std::size_t b, std::size_t c) {
        return out.Text(open.data(), open.size()) && out.Text(lines[a].data(), lines[a].size()) &&
               out.Text(lines[b].data(), lines[b].size()) && out.Text(lines[c].data(), lines[c].size()) &&
               out.Text(close.data(), close.size());
    };
    return out.Text(head.data(), head.size()) && VisitTorus(nu, nv, facet) && out.Text(tail.data(), tail.size()) &&
           out.Flush();
}

// Facet f has corners (x, y, 0), (x + 0.5, y, 1), (x, y + 0.5, 2) with x = f mod 2^20, y = f div 2^20:
// exact floats, no two corners alike, no facet degenerate.
bool WriteDistinct(StlOut& out, std::uint32_t count)
{
    if (!out.Header(count))
        return false;
    for (std::uint32_t f = 0; f < count; ++f) {
        const float x = float(f & 0xFFFFF), y = float(f >> 20);
        if (!out.Facet({x, y, 0.0f}, {x + 0.5f, y, 1.0f}, {x, y + 0.5f, 2.0f}))
            return false;
    }
    return out.Flush();
}

bool WriteAnnounced(StlOut& out, std::uint32_t count)
{
    return out.Header(count) && out.ExtendTo(84 + 50 * static_cast<std::uint64_t>(count));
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
    StlOut out(argv[2]);
    if (!out.Opened()) {
        std::fprintf(stderr, "stl_fixture_writer: cannot create %s (error %lu)\n", argv[2], GetLastError());
        return 1;
    }
    const std::uint32_t count = static_cast<std::uint32_t>(std::strtoul(argv[3], nullptr, 10));
    bool ok = false;
    if (std::strcmp(argv[1], "torus") == 0 && argc == 5)
        ok = WriteTorus(out, std::atoi(argv[3]), std::atoi(argv[4]));
    else if (std::strcmp(argv[1], "ascii-torus") == 0 && argc == 5)
        ok = WriteAsciiTorus(out, std::atoi(argv[3]), std::atoi(argv[4]));
    else if (std::strcmp(argv[1], "distinct") == 0)
        ok = WriteDistinct(out, count);
    else if (std::strcmp(argv[1], "announce") == 0)
        ok = WriteAnnounced(out, count);
    else {
        std::fprintf(stderr, "stl_fixture_writer: unknown form %s\n", argv[1]);
        return 2;
    }
    if (!ok) {
        std::fprintf(stderr, "stl_fixture_writer: writing %s failed (error %lu)\n", argv[2], GetLastError());
        return 1;
    }
    return 0;
}
