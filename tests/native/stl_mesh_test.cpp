// Welding, dropped facets, face normals and crease-split vertex normals.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <tuple>

#include "stl_test_fixtures.h"
#include "tests/kit/files.h"
#include "tests/kit/test_folders.h"

using namespace stl_test;

namespace {

// Radians per degree, used to turn crease angles given in degrees into radians.
constexpr double kDegree = 3.14159265358979323846 / 180;

// Checks what every mesh the reader returns must satisfy: valid, one vertex normal per vertex, one
// face normal per face, and only triangles.
void ExpectValid(const std::vector<ON_Mesh>& meshes)
{
    for (const ON_Mesh& mesh : meshes) {
        CString reason;
        EXPECT_TRUE(mesh.IsValid(&reason)) << reason.GetString();
        EXPECT_EQ(mesh.m_N.Count(), mesh.VertexCount());
        EXPECT_EQ(mesh.m_FN.Count(), mesh.FaceCount());
        for (int f = 0; f < mesh.FaceCount(); ++f)
            EXPECT_TRUE(mesh.m_F[f].IsTriangle());
    }
}

// Reads the facets as a binary STL and expects exactly one mesh; if there is none it returns an
// empty mesh so the caller's count checks still run and report.
ON_Mesh ReadOne(const std::vector<Facet>& facets, double crease = TLMSTL::kDefaultCreaseAngleDegrees)
{
    CString error;
    bool ok = false;
    std::vector<ON_Mesh> meshes = Read(BinaryStl(facets), error, crease, &ok);
    EXPECT_TRUE(ok) << error.GetString();
    ExpectValid(meshes);
    EXPECT_EQ(meshes.size(), 1u);
    return meshes.empty() ? ON_Mesh() : meshes[0];
}

// Corners of small triangles in the z = 0 plane.
const float kO[3] = {0, 0, 0}, kX[3] = {1, 0, 0}, kY[3] = {0, 1, 0}, kXY[3] = {1, 1, 0};
const float kMinusX[3] = {-1, 0, 0}, kTwoX[3] = {2, 0, 0};

}  // namespace

TEST(StlWelding, ExactlyEqualCornersShareOneVertex)
{
    // -0.0f compares equal to 0.0f, so corners whose bits differ only in sign are expected to weld
    // into one position.
    const float negativeZero = -0.0f;
    const float oNeg[3] = {negativeZero, negativeZero, negativeZero};
    const float xNeg[3] = {1, negativeZero, 0};
    // The next float above 1 is a distinct position and must not weld to kX.
    const float xNext[3] = {std::nextafter(1.0f, 2.0f), 0, 0};
    const float far[3] = {5, 5, 5}, farther[3] = {6, 6, 6};
    struct Case {
        const char* name;
        std::vector<Facet> facets;
        int vertices;
        int faces;
    };
    // Counts after welding and dropping degenerate facets; for example the -0 case has positions
    // O, X, Y, XY and -X, so five vertices for three faces.
    const Case cases[] = {
        {"a shared edge", {Tri(kO, kX, kY), Tri(kX, kXY, kY)}, 4, 2},
        {"-0 and +0 are one position", {Tri(kO, kX, kY), Tri(xNeg, kXY, kY), Tri(oNeg, kY, kMinusX)}, 5, 3},
        {"one float step apart stays apart", {Tri(kO, kX, kY), Tri(xNext, kXY, kY)}, 5, 2},
        {"a repeated corner drops its facet and its unused positions", {Tri(far, far, farther), Tri(kO, kX, kY)}, 3, 1},
        {"corners that weld together drop the facet", {Tri(kO, oNeg, kX), Tri(kO, kX, kY)}, 3, 1},
        {"collinear corners drop the facet", {Tri(kO, kX, kTwoX), Tri(kO, kX, kY)}, 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One vertex per position, so the count is the count of welded positions.
        ON_Mesh mesh = ReadOne(c.facets, 180.0);
        EXPECT_EQ(mesh.VertexCount(), c.vertices);
        EXPECT_EQ(mesh.FaceCount(), c.faces);
    }
}

TEST(StlWelding, SolidsWithOnlyDegenerateFacetsAddNoMesh)
{
    const float p[3] = {1, 2, 3};
    // One facet has three equal corners and the other three collinear ones, so both are dropped.
    const std::vector<Facet> degenerate = {Tri(p, p, p), Tri(kO, kX, kTwoX)};

    CString error;
    bool ok = false;
    // Reading succeeds, yet no mesh is produced because no facet survives.
    std::vector<ON_Mesh> meshes = Read(BinaryStl(degenerate), error, 30.0, &ok);
    EXPECT_TRUE(ok) << error.GetString();
    EXPECT_TRUE(meshes.empty());

    // Two ASCII solids in one input: the all-degenerate one contributes no mesh, so only the
    // second solid's single face remains.
    const std::string twoSolids = AsciiStl(degenerate, "flat") + AsciiStl({Tri(kO, kX, kY)}, "real");
    meshes = Read(twoSolids, error, 30.0, &ok);
    EXPECT_TRUE(ok) << error.GetString();
    ASSERT_EQ(meshes.size(), 1u);
    EXPECT_EQ(meshes[0].FaceCount(), 1);
    ExpectValid(meshes);
}

TEST(StlNormals, StoredNormalIsKeptOnlyWhenUnitAndWithinADegreeOfTheCorners)
{
    const float nan = std::nanf("");
    // A unit vector rotated from +z towards +x by the given angle.
    auto tilted = [](double degrees) {
        return std::array<float, 3>{static_cast<float>(std::sin(degrees * kDegree)), 0,
                                    static_cast<float>(std::cos(degrees * kDegree))};
    };
    const std::array<float, 3> slightly = tilted(0.9), beyond = tilted(1.1), far = tilted(10);
    // The length of (1, 0, 0.01); dividing by it gives a unit vector about 89.4 degrees from the
    // face normal.
    const double careless = std::sqrt(1 + 0.01 * 0.01);
    struct Case {
        const char* name;
        float stored[3];
        float expected[3];
    };
    // The triangle lies in z = 0 with corners turning counter-clockwise seen from +z, so its
    // corners' normal is +z, and every rejected stored normal falls back to that.
    const Case cases[] = {
        {"exact", {0, 0, 1}, {0, 0, 1}},
        {"tilted by 0.9 degrees: the exporter's own", {slightly[0], 0, slightly[2]}, {slightly[0], 0, slightly[2]}},
        {"tilted by 1.1 degrees: the corners'", {beyond[0], 0, beyond[2]}, {0, 0, 1}},
        {"tilted by 10 degrees: the corners'", {far[0], 0, far[2]}, {0, 0, 1}},
        {"nearly perpendicular, a careless exporter's",
         {static_cast<float>(1 / careless), 0, static_cast<float>(0.01 / careless)},
         {0, 0, 1}},
        {"within the length tolerance: unitized", {0, 0, 1.0005f}, {0, 0, 1}},
        {"zero", {0, 0, 0}, {0, 0, 1}},
        {"flipped", {0, 0, -1}, {0, 0, 1}},
        {"too long", {0, 0, 2}, {0, 0, 1}},
        {"not a number", {nan, 0, 1}, {0, 0, 1}},
        {"unit but perpendicular", {1, 0, 0}, {0, 0, 1}},
    };
    const float ten[3] = {10, 0, 0}, tenY[3] = {0, 10, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ON_Mesh mesh = ReadOne({Tri(kO, ten, tenY, c.stored)});
        ASSERT_EQ(mesh.FaceCount(), 1);
        const ON_3fVector& fn = mesh.m_FN[0];
        EXPECT_NEAR(fn.x, c.expected[0], 1e-6);
        EXPECT_NEAR(fn.y, c.expected[1], 1e-6);
        EXPECT_NEAR(fn.z, c.expected[2], 1e-6);
        // With a single face, each corner's vertex normal must match the face normal.
        for (int v = 0; v < 3; ++v)
            EXPECT_GT(Dot(mesh.m_N[v], fn), 0.999999);
    }
}

TEST(StlNormals, CubeEdgesStayCrisp)
{
    // Twelve faces on 24 vertices: each of the 8 cube corners splits into three, one per side.
    ON_Mesh mesh = ReadOne(Cube());
    EXPECT_EQ(mesh.FaceCount(), 12);
    EXPECT_EQ(mesh.VertexCount(), 24);
    for (int f = 0; f < mesh.FaceCount(); ++f) {
        const ON_3fVector& fn = mesh.m_FN[f];
        // The absolute components sum to 1 only for a normal along an axis, which is what a cube
        // face has.
        EXPECT_NEAR(std::fabs(fn.x) + std::fabs(fn.y) + std::fabs(fn.z), 1.0, 1e-6) << "face " << f;
        for (int k = 0; k < 3; ++k)
            EXPECT_GT(Dot(mesh.m_N[mesh.m_F[f].vi[k]], fn), 0.999999) << "face " << f << " corner " << k;
    }
}

TEST(StlNormals, CylinderSideSharesItsVerticesAndShadesSmoothly)
{
    // 40 segments put more corners on a cap's centre than the grouping handles with bit masks.
    for (int segments : {16, 32, 40}) {
        SCOPED_TRACE(testing::Message() << segments << " segments");
        ON_Mesh mesh = ReadOne(Cylinder(segments));
        // Side: one ring top and bottom; caps: their own rings and centres.
        EXPECT_EQ(mesh.VertexCount(), 2 * segments + 2 * (segments + 1));
        int sideVertices = 0;
        for (int v = 0; v < mesh.VertexCount(); ++v) {
            const ON_3fPoint& p = mesh.m_V[v];
            const ON_3fVector& n = mesh.m_N[v];
            // A normal pointing straight up or down marks a cap vertex; every other vertex is
            // counted as a side vertex.
            if (std::fabs(n.z) > 0.999999) {
                EXPECT_TRUE(p.z == 0 || p.z == 2) << "cap normal at height " << p.z;
                continue;
            }
            ++sideVertices;
            const double r = std::hypot(p.x, p.y);
            EXPECT_NEAR(n.z, 0, 1e-6);
            // The dot of the normal with the unit radial direction must be 1, so the side normal
            // points straight out from the axis.
            EXPECT_NEAR(n.x * p.x / r + n.y * p.y / r, 1.0, 1e-6) << "side normal is radial at vertex " << v;
        }
        EXPECT_EQ(sideVertices, 2 * segments);
    }
}

TEST(StlNormals, BusyPositionsGroupLikeQuietOnes)
{
    // An open cone at 45 degrees: neighbouring faces meet at a few degrees, opposite ones at 90,
    // so the apex is grouped edge by edge; with 40 faces it has more corners than fit a bit mask.
    for (int segments : {24, 40}) {
        std::vector<Facet> cone;
        const float apex[3] = {0, 0, 1};
        for (int i = 0; i < segments; ++i) {
            const double a0 = 2 * 3.14159265358979323846 * i / segments;
            const double a1 = 2 * 3.14159265358979323846 * ((i + 1) % segments) / segments;
            const float p0[3] = {static_cast<float>(std::cos(a0)), static_cast<float>(std::sin(a0)), 0};
            const float p1[3] = {static_cast<float>(std::cos(a1)), static_cast<float>(std::sin(a1)), 0};
            cone.push_back(Tri(p0, p1, apex));
        }
        StoreGeometricNormals(cone);
        SCOPED_TRACE(testing::Message() << segments << " segments");
        ON_Mesh smooth = ReadOne(cone, 30);
        // At crease 30 all faces share each position: one vertex per rim point plus the apex.
        EXPECT_EQ(smooth.VertexCount(), segments + 1);
        for (int v = 0; v < smooth.VertexCount(); ++v) {
            if (smooth.m_V[v].z == 1) {
                EXPECT_NEAR(smooth.m_N[v].z, 1.0, 1e-6) << "the apex averages all around";
            }
        }
        // Neighbouring faces meet at more than 5 degrees for 24 and 40 segments, so at crease 5 no
        // face shares a vertex and each keeps its own three.
        EXPECT_EQ(ReadOne(cone, 5).VertexCount(), 3 * segments);
    }
}

TEST(StlNormals, CreaseAngleDecidesWhichFacesShareAVertex)
{
    // Two faces hinged along the y axis at 20 degrees.
    const float s = static_cast<float>(std::sin(20 * kDegree)), c = static_cast<float>(std::cos(20 * kDegree));
    // right is (cos 20, 0, sin 20), so the second face is tilted 20 degrees about the y axis from
    // the first.
    const float y1[3] = {0, 1, 0}, left[3] = {-1, 0, 0}, right[3] = {c, 0, s};
    std::vector<Facet> hinge = {Tri(kO, y1, left), Tri(kO, right, y1)};
    StoreGeometricNormals(hinge);
    struct Case {
        const std::vector<Facet>* facets;
        double crease;
        int vertices;
    };
    const std::vector<Facet> cube = Cube();
    // The hinge's 20-degree fold joins at creases 21 and up (4 vertices) and splits below (6).
    // Cube faces meet at 90 degrees, so 89 gives 24 and 91 gives 8; a crease of 0, a negative one
    // or NaN splits every corner into 36, and 180 or more joins each corner into one.
    const Case cases[] = {
        {&hinge, 30, 4},           {&hinge, 21, 4}, {&hinge, 19, 6}, {&hinge, 0, 6},  {&hinge, 180, 4}, {&cube, 30, 24},
        {&cube, 89, 24},           {&cube, 91, 8},  {&cube, 0, 36},  {&cube, 180, 8}, {&cube, -5, 36},  {&cube, 1e9, 8},
        {&cube, std::nan(""), 36},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.facets->size() << " facets, crease " << k.crease);
        EXPECT_EQ(ReadOne(*k.facets, k.crease).VertexCount(), k.vertices);
    }
}

TEST(StlNormals, FacesMeetingAtExactlyTheCreaseAngleAreSplit)
{
    // A hinge along the y axis whose face normals, (0, 0, 1) and (-0.6, 0, 0.8), have a dot
    // product of exactly 0.8f: at a crease angle of acos(0.8) the faces meet at exactly that
    // angle, which is not smooth. The angles whose cosines are the floats either side of 0.8f
    // are the closest creases that split and join the hinge.
    const float y1[3] = {0, 1, 0}, flat[3] = {-1, 0, 0}, tilted[3] = {0.8f, 0, 0.6f};
    std::vector<Facet> hinge = {Tri(kO, y1, flat), Tri(kO, tilted, y1)};
    StoreGeometricNormals(hinge);
    // About 36.87 degrees, the angle whose cosine is 0.8.
    const double exact = std::acos(0.8) / kDegree;
    // Checks that the crease's cosine rounds to the same float as the faces' dot product.
    ASSERT_EQ(static_cast<float>(std::cos(exact * kDegree)), 0.8f);
    const ON_Mesh split = ReadOne(hinge, exact);
    ASSERT_EQ(split.FaceCount(), 2);
    const ON_3fVector &a = split.m_FN[0], &b = split.m_FN[1];
    ASSERT_EQ(a.x * b.x + a.y * b.y + a.z * b.z, 0.8f) << "the faces meet at exactly the crease angle";

    const struct {
        const char* what;
        double crease;
        int vertices;
    } cases[] = {
        {"exactly the crease angle", exact, 6},
        {"a crease just below the angle", std::acos(std::nextafter(0.8f, 1.0f)) / kDegree, 6},
        {"a crease just above the angle", std::acos(std::nextafter(0.8f, 0.0f)) / kDegree, 4},
    };
    // Joining needs the faces' angle to be strictly below the crease, so only the crease just
    // above the angle joins the two hinge corners.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ReadOne(hinge, c.crease).VertexCount(), c.vertices);
    }
}

TEST(StlNormals, VertexNormalsAreWeightedByCornerAngles)
{
    // Each cube corner lies on three sides, one or two triangles of each: weighting by corner
    // angle gives every side the same 90 degrees, so the normal points along the diagonal.
    ON_Mesh mesh = ReadOne(Cube(), 180.0);
    ASSERT_EQ(mesh.VertexCount(), 8);
    const double third = 1 / std::sqrt(3.0);
    for (int v = 0; v < 8; ++v) {
        const ON_3fPoint& p = mesh.m_V[v];
        const ON_3fVector& n = mesh.m_N[v];
        // Each component's sign follows the corner's side; for example the corner at (1, 1, 1)
        // expects (1, 1, 1) divided by sqrt 3.
        EXPECT_NEAR(n.x, (p.x > 0.5f ? 1 : -1) * third, 1e-6) << "vertex " << v;
        EXPECT_NEAR(n.y, (p.y > 0.5f ? 1 : -1) * third, 1e-6) << "vertex " << v;
        EXPECT_NEAR(n.z, (p.z > 0.5f ? 1 : -1) * third, 1e-6) << "vertex " << v;
    }
}

TEST(StlNormals, TwoSidedSheetKeepsUnitNormals)
{
    // Smooth shading averages opposite normals to nothing; the face's own normal stands in.
    ON_Mesh mesh = ReadOne({Tri(kO, kX, kY), Tri(kO, kY, kX)}, 180.0);
    EXPECT_EQ(mesh.VertexCount(), 3);
    // Only the size of the z component is checked, so either side's normal passes.
    for (int v = 0; v < 3; ++v)
        EXPECT_NEAR(std::fabs(mesh.m_N[v].z), 1.0, 1e-6);
}

TEST(StlNormals, FacetOrderDoesNotChangeTheResult)
{
    // The same cylinder with its facets reordered and their corners rotated.
    std::vector<Facet> facets = Cylinder(24);
    std::vector<Facet> shuffled;
    for (std::size_t i = 0; i < facets.size(); ++i) {
        // Cylinder(24) has 96 facets, 4 per segment as 6000 segments give 24,000; 37 shares no
        // factor with 96, so i * 37 mod 96 visits each facet once.
        Facet f = facets[(i * 37) % facets.size()];
        // Odd positions also rotate their corners by one place, which keeps the winding and so the
        // facet's orientation.
        if (i % 2) {
            const Facet original = f;
            for (int k = 0; k < 3; ++k)
                std::copy(original.corner[(k + 1) % 3], original.corner[(k + 1) % 3] + 3, f.corner[k]);
        }
        shuffled.push_back(f);
    }
    // The two meshes may number their vertices differently, so vertices are compared after
    // sorting.
    ON_Mesh a = ReadOne(facets), b = ReadOne(shuffled);
    ASSERT_EQ(a.VertexCount(), b.VertexCount());
    using Vertex = std::array<float, 6>;
    auto sortedVertices = [](const ON_Mesh& m) {
        std::vector<Vertex> vertices;
        for (int v = 0; v < m.VertexCount(); ++v)
            vertices.push_back({m.m_V[v].x, m.m_V[v].y, m.m_V[v].z, m.m_N[v].x, m.m_N[v].y, m.m_N[v].z});
        // Normals at one position differ a lot or not at all: coarse keys order them alike.
        auto key = [](const Vertex& v) {
            return std::make_tuple(v[0], v[1], v[2], std::lround(v[3] * 1e3), std::lround(v[4] * 1e3),
                                   std::lround(v[5] * 1e3));
        };
        std::sort(vertices.begin(), vertices.end(), [&](const Vertex& x, const Vertex& y) { return key(x) < key(y); });
        return vertices;
    };
    const std::vector<Vertex> va = sortedVertices(a), vb = sortedVertices(b);
    for (std::size_t i = 0; i < va.size(); ++i) {
        // Positions must match exactly; normals only within the rounding that a different
        // summation order can cause.
        for (int k = 0; k < 3; ++k)
            ASSERT_EQ(va[i][k], vb[i][k]) << "vertex " << i;
        for (int k = 3; k < 6; ++k)
            EXPECT_NEAR(va[i][k], vb[i][k], 1e-5) << "vertex " << i;
    }
}

namespace {

// Closed surfaces with smooth and sharp parts; each facet's stored normal is the corners' own.
std::vector<Facet> Sphere(int segments, int rings)
{
    auto point = [&](int i, int j) {
        const double theta = 3.14159265358979323846 * j / rings,
                     phi = 2 * 3.14159265358979323846 * (i % segments) / segments;
        // Both poles are single exact points, so every triangle touching a pole shares one welded
        // position.
        if (j == 0 || j == rings)
            return std::array<float, 3>{0, 0, j == 0 ? 5.0f : -5.0f};
        return std::array<float, 3>{static_cast<float>(5 * std::sin(theta) * std::cos(phi)),
                                    static_cast<float>(5 * std::sin(theta) * std::sin(phi)),
                                    static_cast<float>(5 * std::cos(theta))};
    };
    std::vector<Facet> facets;
    for (int i = 0; i < segments; ++i)
        for (int j = 0; j < rings; ++j) {
            const auto a = point(i, j), b = point(i, j + 1), c = point(i + 1, j + 1), d = point(i + 1, j);
            // At the poles one triangle of each pair would have two equal corners, so the top ring
            // skips a-b-d and the bottom ring skips b-c-d.
            if (j > 0)
                facets.push_back(Tri(a.data(), b.data(), d.data()));
            if (j + 1 < rings)
                facets.push_back(Tri(b.data(), c.data(), d.data()));
        }
    StoreGeometricNormals(facets);
    return facets;
}

std::vector<Facet> Torus(int segments, int tubeSegments)
{
    auto point = [&](int i, int j) {
        const double u = 2 * 3.14159265358979323846 * (i % segments) / segments;
        const double v = 2 * 3.14159265358979323846 * (j % tubeSegments) / tubeSegments;
        // Distance from the axis: ring radius 40 plus the tube's offset of radius 15.
        const double r = 40 + 15 * std::cos(v);
        return std::array<float, 3>{static_cast<float>(r * std::cos(u)), static_cast<float>(r * std::sin(u)),
                                    static_cast<float>(15 * std::sin(v))};
    };
    std::vector<Facet> facets;
    for (int i = 0; i < segments; ++i)
        for (int j = 0; j < tubeSegments; ++j) {
            const auto a = point(i, j), b = point(i + 1, j), c = point(i + 1, j + 1), d = point(i, j + 1);
            facets.push_back(Tri(a.data(), b.data(), c.data()));
            facets.push_back(Tri(a.data(), c.data(), d.data()));
        }
    StoreGeometricNormals(facets);
    return facets;
}

std::vector<Facet> BinaryFacets(const std::string& bytes)
{
    // A binary STL has an 84-byte header and facet count, then 50 bytes per facet; sizeof(Facet)
    // bytes are copied from the start of each record.
    std::vector<Facet> facets((bytes.size() - 84) / 50);
    for (std::size_t f = 0; f < facets.size(); ++f)
        std::memcpy(&facets[f], bytes.data() + 84 + 50 * f, sizeof(Facet));
    return facets;
}

ON_3dVector CornersNormal(const ON_Mesh& mesh, int face)
{
    const ON_3fPoint &a = mesh.m_V[mesh.m_F[face].vi[0]], &b = mesh.m_V[mesh.m_F[face].vi[1]],
                     &c = mesh.m_V[mesh.m_F[face].vi[2]];
    // The differences are taken in double so the corners' normal is not rounded to float before
    // the comparison.
    const ON_3dVector ab(double(b.x) - a.x, double(b.y) - a.y, double(b.z) - a.z);
    const ON_3dVector ac(double(c.x) - a.x, double(c.y) - a.y, double(c.z) - a.z);
    // Degenerate facets are dropped by the reader, so a face reaching here has a non-zero cross
    // product to scale to unit length.
    ON_3dVector n = ON_CrossProduct(ab, ac);
    return n * (1 / n.Length());
}

// Stored normals as writers leave them: the corners' own, or careless ones of unit length.
enum class Stored { kCorners, kRandom, kNearlyPerpendicular, kFlipped, kZero };

std::vector<Facet> WithStoredNormals(std::vector<Facet> facets, Stored stored)
{
    // A fixed seed gives every run the same random normals.
    std::uint32_t seed = 12345;
    auto random = [&seed]() {
        // A linear congruential step; the top 24 bits of the seed become a value in [-1, 1).
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) / double(1 << 24) * 2 - 1;
    };
    for (Facet& f : facets) {
        double n[3] = {f.normal[0], f.normal[1], f.normal[2]};
        switch (stored) {
            case Stored::kCorners:
                // The stored normal is kept exactly as it is.
                continue;
            case Stored::kRandom: {
                double length = 0;
                do {
                    n[0] = random(), n[1] = random(), n[2] = random();
                    length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
                } while (length > 1 || length < 0.1);
                for (double& v : n)
                    v /= length;
                break;
            }
            case Stored::kNearlyPerpendicular: {
                // A unit vector at right angles to the face, tilted 0.01 towards it.
                const double pick[3] = {std::fabs(n[0]) < 0.9 ? 1.0 : 0.0, std::fabs(n[0]) < 0.9 ? 0.0 : 1.0, 0};
                double p[3] = {n[1] * pick[2] - n[2] * pick[1], n[2] * pick[0] - n[0] * pick[2],
                               n[0] * pick[1] - n[1] * pick[0]};
                const double length = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
                const double scale = std::sqrt(1 + 0.01 * 0.01);
                for (int i = 0; i < 3; ++i)
                    n[i] = (p[i] / length + 0.01 * n[i]) / scale;
                break;
            }
            case Stored::kFlipped:
                for (double& v : n)
                    v = -v;
                break;
            case Stored::kZero:
                n[0] = n[1] = n[2] = 0;
                break;
        }
        for (int i = 0; i < 3; ++i)
            f.normal[i] = static_cast<float>(n[i]);
    }
    return facets;
}

}  // namespace

TEST(StlNormals, EveryVertexNormalLiesWithinTheCreaseAngleOfItsFace)
{
    const float ten[3] = {10, 0, 0}, tenY[3] = {0, 10, 0};
    const struct {
        const char* name;
        std::vector<Facet> facets;
    } fixtures[] = {
        {"one facet", {Tri(kO, ten, tenY)}},
        {"cube", Cube()},
        {"cylinder", Cylinder(40)},
        {"sphere", Sphere(24, 12)},
        {"torus", Torus(48, 24)},
        {"the bundled part", BinaryFacets(test_kit::ReadFile(test_kit::DataPath("sample.stl")))},
    };
    const struct {
        const char* name;
        Stored stored;
    } normals[] = {
        {"the corners' own", Stored::kCorners},
        {"random", Stored::kRandom},
        {"nearly perpendicular", Stored::kNearlyPerpendicular},
        {"flipped", Stored::kFlipped},
        {"zero", Stored::kZero},
    };
    // The tolerance of a kept stored normal, and float rounding.
    const double slack = 1.01;
    for (const auto& fixture : fixtures)
        for (const auto& kind : normals)
            for (double crease : {10.0, 30.0, 60.0}) {
                SCOPED_TRACE(testing::Message()
                             << fixture.name << ", stored normals " << kind.name << ", crease " << crease);
                // WithStoredNormals takes the facets by value, so each combination starts from the
                // fixture's own normals.
                const ON_Mesh mesh = ReadOne(WithStoredNormals(fixture.facets, kind.stored), crease);
                // A vertex normal farther than the crease plus slack from its face's corner normal
                // counts as outside.
                const double cosLimit = std::cos((crease + slack) * kDegree);
                int outside = 0;
                double worst = 1;
                for (int f = 0; f < mesh.FaceCount(); ++f) {
                    const ON_3dVector face = CornersNormal(mesh, f);
                    for (int k = 0; k < 3; ++k) {
                        const ON_3fVector& n = mesh.m_N[mesh.m_F[f].vi[k]];
                        const double cosine = n.x * face.x + n.y * face.y + n.z * face.z;
                        outside += cosine < cosLimit;
                        worst = std::min(worst, cosine);
                    }
                }
                // min(1, worst) keeps acos defined when rounding pushes the cosine slightly above
                // 1.
                EXPECT_EQ(outside, 0) << "the worst corner is " << std::acos(std::min(1.0, worst)) / kDegree
                                      << " degrees from its face";
            }
}
