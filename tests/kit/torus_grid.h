// A torus as a CAD tessellator exports a smooth closed model: a grid of nu x nv cells, two
// triangles each, every grid corner computed once as float and repeated bit for bit in each facet
// that uses it.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

namespace test_kit {

// Row-major: corner (i, j) at i * nv + j; major radius 40, minor radius 15, about the z axis.
inline std::vector<std::array<float, 3>> TorusCorners(int nu, int nv)
{
    const double pi = 3.14159265358979323846, major = 40.0, minor = 15.0;
    std::vector<std::array<float, 3>> corners;
    corners.reserve(std::size_t(nu) * std::size_t(nv));
    for (int i = 0; i < nu; ++i) {
        const double u = 2 * pi * i / nu;
        for (int j = 0; j < nv; ++j) {
            const double v = 2 * pi * j / nv;
            const double ring = major + minor * std::cos(v);
            corners.push_back({float(ring * std::cos(u)), float(ring * std::sin(u)), float(minor * std::sin(v))});
        }
    }
    return corners;
}

// Every facet of the torus (2 * nu * nv), in order, by the indices of its corners, wound outwards;
// stops at the first visit that returns false.
template <typename Visit>
bool VisitTorusFacets(int nu, int nv, Visit&& visit)
{
    auto at = [&](int i, int j) { return static_cast<std::size_t>((i % nu) * nv + (j % nv)); };
    for (int i = 0; i < nu; ++i)
        for (int j = 0; j < nv; ++j)
            if (!visit(at(i, j), at(i + 1, j), at(i + 1, j + 1)) || !visit(at(i, j), at(i + 1, j + 1), at(i, j + 1)))
                return false;
    return true;
}

}  // namespace test_kit
