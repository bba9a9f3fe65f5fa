// STL files made by the tests, the simulated host and the benchmarks: binary (an 80-byte label,
// the facet count, 50 bytes a facet, little-endian) and ASCII (solid/facet/loop blocks). Text is
// appended to a string, so that a caller builds a whole file in memory or hands facets one by one
// to an StlFileStream, which passes them to a FILE* a megabyte at a time.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace test_kit {

struct StlFacet {
    float normal[3];
    float corner[3][3];
};

// How ASCII numbers are printed; either way every float reads back as itself.
enum class StlNumbers {
    Shortest,  // %.9g: "0", "1", "0.5", "1.00000001e+10"
    Exponent,  // %.8e: "0.00000000e+00", as many CAD exporters print them
};

inline StlFacet Tri(const float a[3], const float b[3], const float c[3], const float normal[3] = nullptr)
{
    StlFacet f{};
    for (int i = 0; i < 3; ++i) {
        f.corner[0][i] = a[i];
        f.corner[1][i] = b[i];
        f.corner[2][i] = c[i];
        f.normal[i] = normal ? normal[i] : 0.0f;
    }
    return f;
}

// The unit normal of the corners' winding, computed in double; zero for a degenerate facet.
inline void GeometricNormal(const float a[3], const float b[3], const float c[3], float normal[3])
{
    double u[3], v[3];
    for (int i = 0; i < 3; ++i) {
        u[i] = double(b[i]) - a[i];
        v[i] = double(c[i]) - a[i];
    }
    const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (int i = 0; i < 3; ++i)
        normal[i] = length > 0 ? static_cast<float>(n[i] / length) : 0.0f;
}

// Facet normals from the corners, as a well-behaved exporter stores them.
inline void StoreGeometricNormals(std::vector<StlFacet>& facets)
{
    for (StlFacet& f : facets)
        GeometricNormal(f.corner[0], f.corner[1], f.corner[2], f.normal);
}

// --- binary ---

inline void AppendU32(std::string& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

// The 80-byte label (cut or padded with spaces) and the facet count.
inline void AppendStlHeader(std::string& out, std::string_view label, std::uint32_t facetCount)
{
    const std::size_t kept = label.size() < 80 ? label.size() : 80;
    out.append(label.data(), kept);
    out.append(80 - kept, ' ');
    AppendU32(out, facetCount);
}

inline void AppendStlFacet(std::string& out, const StlFacet& f)
{
    char record[50] = {};               // the last two bytes: the attribute byte count, zero
    std::memcpy(record, f.normal, 12);  // every target is little-endian
    std::memcpy(record + 12, f.corner, 36);
    out.append(record, sizeof record);
}

// --- ASCII ---

// "<lead> x y z\n", each number as printf's %.9g or %.8e prints it.
inline void AppendAsciiTriple(std::string& out, std::string_view lead, const float v[3], StlNumbers numbers)
{
    out.append(lead);
    char line[80];  // three numbers of at most 15 characters each
    char* end = line + sizeof line;
    char* at = line;
    for (int i = 0; i < 3; ++i) {
        *at++ = ' ';
        at = numbers == StlNumbers::Shortest
                 ? std::to_chars(at, end, double(v[i]), std::chars_format::general, 9).ptr
                 : std::to_chars(at, end, double(v[i]), std::chars_format::scientific, 8).ptr;
    }
    *at++ = '\n';
    out.append(line, static_cast<std::size_t>(at - line));
}

inline void AppendSolidBegin(std::string& out, std::string_view name)
{
    out.append("solid ").append(name).append("\n");
}

inline void AppendSolidEnd(std::string& out, std::string_view name)
{
    out.append("endsolid ").append(name).append("\n");
}

// A facet in three parts, so that a caller may print each corner's line once and repeat it.
inline void AppendAsciiFacetBegin(std::string& out, const float normal[3], StlNumbers numbers)
{
    AppendAsciiTriple(out, "  facet normal", normal, numbers);
    out.append("    outer loop\n");
}

inline void AppendAsciiVertex(std::string& out, const float corner[3], StlNumbers numbers)
{
    AppendAsciiTriple(out, "      vertex", corner, numbers);
}

inline void AppendAsciiFacetEnd(std::string& out)
{
    out.append("    endloop\n  endfacet\n");
}

inline void AppendAsciiFacet(std::string& out, const StlFacet& f, StlNumbers numbers)
{
    AppendAsciiFacetBegin(out, f.normal, numbers);
    for (const auto& corner : f.corner)
        AppendAsciiVertex(out, corner, numbers);
    AppendAsciiFacetEnd(out);
}

// --- whole files in memory ---

// `announced` overrides the facet count in the header.
inline std::string BinaryStl(const std::vector<StlFacet>& facets, std::string_view label = "binary",
                             long long announced = -1)
{
    std::string out;
    out.reserve(84 + 50 * facets.size());
    AppendStlHeader(out, label,
                    static_cast<std::uint32_t>(announced >= 0 ? announced : static_cast<long long>(facets.size())));
    for (const StlFacet& f : facets)
        AppendStlFacet(out, f);
    return out;
}

inline std::string AsciiStl(const std::vector<StlFacet>& facets, std::string_view name = "part",
                            StlNumbers numbers = StlNumbers::Shortest)
{
    std::string out;
    AppendSolidBegin(out, name);
    for (const StlFacet& f : facets)
        AppendAsciiFacet(out, f, numbers);
    AppendSolidEnd(out, name);
    return out;
}

// --- streaming to a file ---

// Appends go to Pending(); Written() passes them to the file once a megabyte has gathered, so
// memory stays flat however many facets a file holds. After a failed write every call returns
// false.
class StlFileStream {
public:
    explicit StlFileStream(std::FILE* file) : m_file(file) { m_pending.reserve(kFlushAt + 4096); }
    StlFileStream(const StlFileStream&) = delete;
    StlFileStream& operator=(const StlFileStream&) = delete;

    std::string& Pending() { return m_pending; }
    bool Written() { return m_pending.size() < kFlushAt ? m_ok : Flush(); }
    // Everything pending to the file and the file's own buffer to the system.
    bool Flush()
    {
        if (m_ok && !m_pending.empty())
            m_ok = std::fwrite(m_pending.data(), 1, m_pending.size(), m_file) == m_pending.size();
        m_pending.clear();
        m_ok = m_ok && std::fflush(m_file) == 0;
        return m_ok;
    }

    bool Header(std::string_view label, std::uint32_t facetCount)
    {
        AppendStlHeader(m_pending, label, facetCount);
        return Written();
    }
    bool Facet(const StlFacet& f)
    {
        AppendStlFacet(m_pending, f);
        return Written();
    }
    bool AsciiFacet(const StlFacet& f, StlNumbers numbers)
    {
        AppendAsciiFacet(m_pending, f, numbers);
        return Written();
    }
    bool Text(std::string_view text)
    {
        m_pending.append(text);
        return Written();
    }

private:
    static constexpr std::size_t kFlushAt = std::size_t(1) << 20;
    std::FILE* m_file;
    std::string m_pending;
    bool m_ok = true;
};

}  // namespace test_kit
