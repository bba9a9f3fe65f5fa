// STL bytes and facet sets made in the tests, so that each case shows its input in full.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "afx/CString.h"
#include "on/ON_Mesh.h"
#include "tests/kit/stl_encoder.h"
#include "tlmio/stl_reader.h"

namespace stl_test {

using test_kit::AsciiStl;
using test_kit::BinaryStl;
using test_kit::StoreGeometricNormals;
using test_kit::Tri;
using Facet = test_kit::StlFacet;

// A unit cube at the origin, two facets per side, wound outwards.
inline std::vector<Facet> Cube()
{
    std::vector<Facet> facets;
    auto quad = [&](const float a[3], const float b[3], const float c[3], const float d[3]) {
        facets.push_back(Tri(a, b, c));
        facets.push_back(Tri(a, c, d));
    };
    const float p[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    quad(p[0], p[3], p[2], p[1]);  // bottom, -z
    quad(p[4], p[5], p[6], p[7]);  // top, +z
    quad(p[0], p[1], p[5], p[4]);  // -y
    quad(p[2], p[3], p[7], p[6]);  // +y
    quad(p[1], p[2], p[6], p[5]);  // +x
    quad(p[0], p[4], p[7], p[3]);  // -x
    StoreGeometricNormals(facets);
    return facets;
}

// A closed cylinder about the z axis: `segments` side quads and two fan caps.
inline std::vector<Facet> Cylinder(int segments, float radius = 1.0f, float height = 2.0f)
{
    std::vector<Facet> facets;
    const float bottomCentre[3] = {0, 0, 0}, topCentre[3] = {0, 0, height};
    for (int i = 0; i < segments; ++i) {
        const double a0 = 2 * 3.14159265358979323846 * i / segments;
        const double a1 = 2 * 3.14159265358979323846 * ((i + 1) % segments) / segments;  // closes exactly
        const float x0 = static_cast<float>(radius * std::cos(a0)), y0 = static_cast<float>(radius * std::sin(a0));
        const float x1 = static_cast<float>(radius * std::cos(a1)), y1 = static_cast<float>(radius * std::sin(a1));
        const float b0[3] = {x0, y0, 0}, b1[3] = {x1, y1, 0}, t0[3] = {x0, y0, height}, t1[3] = {x1, y1, height};
        facets.push_back(Tri(b0, b1, t1));
        facets.push_back(Tri(b0, t1, t0));
        facets.push_back(Tri(topCentre, t0, t1));
        facets.push_back(Tri(bottomCentre, b1, b0));
    }
    StoreGeometricNormals(facets);
    return facets;
}

inline std::vector<ON_Mesh> Read(const std::string& bytes, CString& error,
                                 double creaseAngleDegrees = TLMSTL::kDefaultCreaseAngleDegrees, bool* ok = nullptr)
{
    ON_ClassArray<ON_Mesh> meshes;
    tlmio::StlReadOptions options;
    options.creaseAngleDegrees = creaseAngleDegrees;
    bool read = tlmio::ReadStlBytes(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), "test.stl",
                                    meshes, options, error);
    if (ok)
        *ok = read;
    std::vector<ON_Mesh> result;
    for (int i = 0; i < meshes.Count(); ++i)
        result.push_back(meshes[i]);
    return result;
}

inline double Dot(const ON_3fVector& a, const ON_3fVector& b)
{
    return double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z;
}

}  // namespace stl_test
