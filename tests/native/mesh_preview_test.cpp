// The preview picture: what it shows of known shapes, what the writer stores of it in each
// archive version, and the converter's PNG of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "archive_walk.h"
#include "tests/kit/files.h"
#include "tests/kit/mesh_shapes.h"
#include "tests/kit/test_folders.h"
#include "tlmio/3dm_archive_format.h"
#include "tlmio/3dm_writer.h"
#include "tlmio/mesh_preview.h"

using test_kit::EdgeOnQuad;
using test_kit::MeshList;
using test_kit::ReadFile;
using test_kit::ScratchDir;
using tlmio::RgbImage;

namespace {

constexpr double kPi = 3.14159265358979323846;

// An axis-aligned cube from `origin` with edge `size`: six quads with their own corners, each
// corner carrying its face's normal (the crease-split normals of a box), or no normals at all.
ON_Mesh Cube(double x0, double y0, double z0, double size, bool normals)
{
    ON_Mesh mesh;
    for (int axis = 0; axis < 3; ++axis)
        for (int side = 0; side < 2; ++side) {
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            const int first = mesh.VertexCount();
            const int corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            for (int c = 0; c < 4; ++c) {
                double p[3];
                p[axis] = side;
                p[u] = corners[side ? c : 3 - c][0];
                p[v] = corners[side ? c : 3 - c][1];
                mesh.SetVertex(first + c,
                               ON_3fPoint(float(x0 + size * p[0]), float(y0 + size * p[1]), float(z0 + size * p[2])));
                if (normals) {
                    float n[3] = {0, 0, 0};
                    n[axis] = side ? 1.0f : -1.0f;
                    mesh.SetVertexNormal(first + c, ON_3fVector(n[0], n[1], n[2]));
                }
            }
            mesh.SetQuad(mesh.FaceCount(), first, first + 1, first + 2, first + 3);
        }
    return mesh;
}

// A torus lying on the xy plane, with smooth unit normals.
ON_Mesh Torus(double major, double minor, int around, int tube)
{
    ON_Mesh mesh;
    for (int i = 0; i < around; ++i)
        for (int j = 0; j < tube; ++j) {
            const double a = 2 * kPi * i / around, b = 2 * kPi * j / tube;
            const double n[3] = {std::cos(b) * std::cos(a), std::cos(b) * std::sin(a), std::sin(b)};
            const int index = mesh.VertexCount();
            mesh.SetVertex(index, ON_3fPoint(float(major * std::cos(a) + minor * n[0]),
                                             float(major * std::sin(a) + minor * n[1]), float(minor * n[2])));
            mesh.SetVertexNormal(index, ON_3fVector(float(n[0]), float(n[1]), float(n[2])));
        }
    for (int i = 0; i < around; ++i)
        for (int j = 0; j < tube; ++j) {
            const int a = i * tube + j, b = ((i + 1) % around) * tube + j;
            const int c = ((i + 1) % around) * tube + (j + 1) % tube, d = i * tube + (j + 1) % tube;
            mesh.SetTriangle(mesh.FaceCount(), a, b, c);
            mesh.SetTriangle(mesh.FaceCount(), a, c, d);
        }
    return mesh;
}

ON_Mesh Triangle(ON_3fPoint a, ON_3fPoint b, ON_3fPoint c)
{
    ON_Mesh mesh;
    mesh.SetVertex(0, a);
    mesh.SetVertex(1, b);
    mesh.SetVertex(2, c);
    mesh.SetTriangle(0, 0, 1, 2);
    return mesh;
}

bool IsBackground(const uint8_t* rgb)
{
    return std::equal(rgb, rgb + 3, tlmio::kPreviewBackground);
}

// What a picture shows: the pixels the model covers, their box, and how often each colour occurs.
struct Coverage {
    int covered = 0;
    int left = tlmio::kPreviewWidth, right = -1, top = tlmio::kPreviewHeight, bottom = -1;
    std::map<int, int> colours;  // 0xRRGGBB -> pixels

    explicit Coverage(const RgbImage& image)
    {
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) {
                const uint8_t* rgb = image.Pixel(x, y);
                if (IsBackground(rgb))
                    continue;
                ++covered;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                ++colours[rgb[0] << 16 | rgb[1] << 8 | rgb[2]];
            }
    }
    double Fraction() const { return double(covered) / (tlmio::kPreviewWidth * tlmio::kPreviewHeight); }
    // The most frequent colours, most frequent first.
    std::vector<std::pair<int, int>> Commonest(std::size_t count) const
    {
        std::vector<std::pair<int, int>> byCount;
        for (const auto& [colour, pixels] : colours)
            byCount.push_back({pixels, colour});
        std::sort(byCount.rbegin(), byCount.rend());
        byCount.resize(std::min(count, byCount.size()));
        return byCount;
    }
};

int Brightness(int colour)
{
    return (colour >> 16) + (colour >> 8 & 0xFF) + (colour & 0xFF);
}

// A cube seen along the diagonal of the isometric view is a regular hexagon of area sqrt(3)
// edge^2; its outline reaches sqrt(2) edges across and 4/sqrt(6) edges high. The picture fits
// that outline into the room inside the margins.
double CubeFraction()
{
    const double roomX = tlmio::kPreviewWidth - 2 * tlmio::kPreviewMargin;
    const double roomY = tlmio::kPreviewHeight - 2 * tlmio::kPreviewMargin;
    const double scale = std::min(roomX / std::sqrt(2.0), roomY / (4 / std::sqrt(6.0)));
    return std::sqrt(3.0) * scale * scale / (tlmio::kPreviewWidth * tlmio::kPreviewHeight);
}

}  // namespace

TEST(RenderPreview, ShowsACubeAsThreeShadedFacesFittedToThePicture)
{
    const struct {
        const char* what;
        ON_Mesh cube;
    } cases[] = {
        {"crease-split vertex normals", Cube(0, 0, 0, 10, true)},
        {"no normals: flat faces", Cube(0, 0, 0, 10, false)},
        {"far from the origin", Cube(1e5, -2e5, 3e5, 40, true)},
        {"near the float limits", Cube(-3e38, -3e38, -3e38, 6e38, true)},
        {"tiny", Cube(1e-30, 1e-30, 1e-30, 2e-30, true)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const RgbImage image = tlmio::RenderPreview(MeshList({c.cube}));
        ASSERT_EQ(image.width, tlmio::kPreviewWidth);
        ASSERT_EQ(image.height, tlmio::kPreviewHeight);
        ASSERT_EQ(image.pixels.size(), std::size_t(image.width) * image.height * 3);
        const Coverage coverage(image);
        EXPECT_NEAR(coverage.Fraction(), CubeFraction(), 0.01);
        // Fitted: the outline fills the height inside the margins and sits in the middle.
        EXPECT_NEAR(coverage.top, tlmio::kPreviewMargin, 1);
        EXPECT_NEAR(coverage.bottom, tlmio::kPreviewHeight - 1 - tlmio::kPreviewMargin, 1);
        EXPECT_NEAR((coverage.left + coverage.right) / 2.0, (tlmio::kPreviewWidth - 1) / 2.0, 1);
        // Three faces, each flat, each its own shade: three colours cover almost every pixel.
        const auto shades = coverage.Commonest(3);
        ASSERT_EQ(shades.size(), 3u);
        int inThree = 0;
        for (const auto& shade : shades) {
            inThree += shade.first;
            EXPECT_GT(shade.first, coverage.covered / 5) << "a face's shade is too rare";
        }
        EXPECT_GT(inThree, coverage.covered * 97 / 100);
        std::vector<int> brightness;
        for (const auto& shade : shades)
            brightness.push_back(Brightness(shade.second));
        std::sort(brightness.begin(), brightness.end());
        EXPECT_GT(brightness[1] - brightness[0], 60);
        EXPECT_GT(brightness[2] - brightness[1], 60);
    }
}

TEST(RenderPreview, ShowsATorusSmoothlyWithItsHole)
{
    // 288,000 faces: drawn in two halves, on two threads.
    const RgbImage image = tlmio::RenderPreview(MeshList({Torus(40, 15, 600, 240)}));
    ASSERT_FALSE(image.IsEmpty());
    const Coverage coverage(image);
    // The hole: seen from 35 degrees above, the view through the middle passes the tube.
    EXPECT_TRUE(IsBackground(image.Pixel(image.width / 2, image.height / 2)));
    // The ring around it is drawn, in the middle. The picture fits the bounding box (110 x 110 x
    // 30, whose outline is 110 sqrt(2) across and 280 / sqrt(6) high), so the ring, 110 across,
    // spans 110 of those units.
    EXPECT_FALSE(IsBackground(image.Pixel(image.width / 2, image.height / 2 + 30)));
    const double scale = std::min((tlmio::kPreviewWidth - 2 * tlmio::kPreviewMargin) / (110 * std::sqrt(2.0)),
                                  (tlmio::kPreviewHeight - 2 * tlmio::kPreviewMargin) / (280 / std::sqrt(6.0)));
    EXPECT_NEAR(coverage.right + 1 - coverage.left, 110 * scale, 2);
    EXPECT_NEAR((coverage.left + coverage.right) / 2.0, (tlmio::kPreviewWidth - 1) / 2.0, 1);
    EXPECT_GT(coverage.Fraction(), 0.15);
    EXPECT_LT(coverage.Fraction(), 0.5);
    // Smooth normals: a gradual range of shades, no colour taking a large share.
    EXPECT_GT(coverage.colours.size(), 40u);
    EXPECT_LT(coverage.Commonest(1)[0].first, coverage.covered / 10);
}

TEST(RenderPreview, DrawsDegenerateAndFlatModelsOrNothingWithoutFailing)
{
    const ON_3fPoint origin(0, 0, 0);
    ON_Mesh point = Triangle(origin, origin, origin);
    ON_Mesh noFaces;
    noFaces.SetVertex(0, ON_3fPoint(1, 2, 3));
    ON_Mesh notFinite = Triangle(ON_3fPoint(NAN, 0, 0), ON_3fPoint(1, 0, 0), ON_3fPoint(0, 1, 0));
    const ON_Mesh edgeOn = EdgeOnQuad();  // a plane through the line of sight

    const struct {
        const char* what;
        ON_ClassArray<ON_Mesh> meshes;
        double leastFraction, mostFraction;  // of the picture covered; -1: no picture
    } cases[] = {
        {"an empty list", MeshList({}), -1, -1},
        {"a mesh without faces", MeshList({noFaces}), -1, -1},
        {"a face with a corner that is not a number", MeshList({notFinite}), -1, -1},
        {"a single triangle", MeshList({Triangle(origin, ON_3fPoint(1, 0, 0), ON_3fPoint(0, 1, 0))}), 0.05, 0.5},
        {"a triangle across the float range",
         MeshList({Triangle(ON_3fPoint(-FLT_MAX, -FLT_MAX, 0), ON_3fPoint(FLT_MAX, -FLT_MAX, 0),
                            ON_3fPoint(0, FLT_MAX, FLT_MAX))}),
         0.05, 0.7},
        {"a plane seen edge-on", MeshList({edgeOn}), 1e-4, 0.01},
        {"a triangle shrunk to a point", MeshList({point}), 1e-5, 1e-3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const RgbImage image = tlmio::RenderPreview(c.meshes);
        if (c.leastFraction < 0) {
            EXPECT_TRUE(image.IsEmpty());
            continue;
        }
        ASSERT_FALSE(image.IsEmpty());
        const double fraction = Coverage(image).Fraction();
        EXPECT_GE(fraction, c.leastFraction);
        EXPECT_LE(fraction, c.mostFraction);
    }
}

TEST(Write3dmFile, StoresThePreviewAsABitmapInEveryVersion)
{
    ScratchDir dir;
    const std::string path = dir.File("model.3dm");
    const ON_ClassArray<ON_Mesh> meshes = MeshList({Cube(0, 0, 0, 10, true), Torus(12, 4, 40, 16)});
    const RgbImage expected = tlmio::RenderPreview(meshes);
    for (int version : tlmio::kArchiveVersions) {
        SCOPED_TRACE("version " + std::to_string(version));
        CString error;
        ASSERT_TRUE(tlmio::Write3dmFile(meshes, path.c_str(), 0, version, error)) << error.GetString();
        const archive_test::ArchiveWalk walk = archive_test::WalkArchive(ReadFile(path), version);
        EXPECT_EQ(walk.problems, std::vector<std::string>{});
        ASSERT_EQ(walk.previewPayloads.size(), 1u);
        archive_test::PreviewBitmap bitmap;
        ASSERT_EQ(archive_test::DecodePreview(walk.previewPayloads[0], version, bitmap), "");
        EXPECT_EQ(bitmap.headerSize, 40);
        EXPECT_EQ(bitmap.width, tlmio::kPreviewWidth);
        EXPECT_EQ(bitmap.height, tlmio::kPreviewHeight);
        EXPECT_EQ(bitmap.planes, 1);
        EXPECT_EQ(bitmap.bitsPerPixel, 24);
        EXPECT_EQ(bitmap.compression, 0);
        EXPECT_EQ(bitmap.coloursUsed, 0);
        EXPECT_EQ(bitmap.imageSize, (bitmap.width * 3 + 3) / 4 * 4 * bitmap.height);
        int differing = 0;
        for (int y = 0; y < bitmap.height; ++y)
            for (int x = 0; x < bitmap.width; ++x) {
                unsigned char rgb[3];
                bitmap.Rgb(x, y, rgb);
                differing += !std::equal(rgb, rgb + 3, expected.Pixel(x, y));
            }
        EXPECT_EQ(differing, 0) << "pixels differ from the rendered picture";

        ASSERT_TRUE(tlmio::Write3dmFile(meshes, path.c_str(), TLM3DM::kNoPreview, version, error)) << error.GetString();
        const archive_test::ArchiveWalk without = archive_test::WalkArchive(ReadFile(path), version);
        EXPECT_EQ(without.problems, std::vector<std::string>{});
        EXPECT_TRUE(without.previewPayloads.empty());
    }
}

TEST(Write3dmFile, WritesOddModelsWithTheirPicture)
{
    // A face spanning the float range and a plane seen edge-on are written with their picture.
    const ON_Mesh edgeOn = EdgeOnQuad();
    const ON_Mesh huge =
        Triangle(ON_3fPoint(-FLT_MAX, -FLT_MAX, -FLT_MAX), ON_3fPoint(FLT_MAX, 0, 0), ON_3fPoint(0, FLT_MAX, FLT_MAX));
    ScratchDir dir;
    const std::string path = dir.File("odd.3dm");
    for (const ON_Mesh& mesh : {edgeOn, huge}) {
        CString error;
        ASSERT_TRUE(tlmio::Write3dmFile(MeshList({mesh}), path.c_str(), 0, 50, error)) << error.GetString();
        const archive_test::ArchiveWalk walk = archive_test::WalkArchive(ReadFile(path), 50);
        EXPECT_EQ(walk.problems, std::vector<std::string>{});
        EXPECT_EQ(walk.previewPayloads.size(), 1u);
    }
}
