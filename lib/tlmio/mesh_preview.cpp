#include "tlmio/mesh_preview.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "tlmio/side_task.h"

namespace tlmio {

namespace {

// Unit axes of the view in model coordinates: to the right and up on the picture, and towards
// the viewer, who looks from the front (-y), the right (+x) and above (+z).
constexpr double kS2 = 0.70710678118654752;  // 1/sqrt(2)
constexpr double kS3 = 0.57735026918962576;  // 1/sqrt(3)
constexpr double kS6 = 0.40824829046386302;  // 1/sqrt(6)
constexpr double kRight[3] = {kS2, kS2, 0};
constexpr double kUp[3] = {-kS6, kS6, 2 * kS6};
constexpr double kToViewer[3] = {kS3, -kS3, kS3};

// The light comes from over the viewer's left shoulder: a box's top, front and right faces get
// three clearly different shades (about 0.8, 0.55 and 0.2 of full light).
constexpr double kLightInView[3] = {-0.25, 0.35, 0.9};  // along right, up, towards the viewer
constexpr float kAmbient = 0.25f;
constexpr float kDiffuse = 0.95f;
constexpr float kSurface[3] = {150, 175, 210};  // a light steel blue at full light

// Faces whose box is narrower than this many pixels are rasterised without clipping each row.
constexpr int kNarrowBox = 8;

// Corner positions in 1/16 pixel, so that faces sharing an edge agree exactly on its pixels.
constexpr int kSubpixelBits = 4;
constexpr int32_t kSubpixel = 1 << kSubpixelBits;

double Dot(const double a[3], double x, double y, double z)
{
    return a[0] * x + a[1] * y + a[2] * z;
}

struct Box {
    double min[3] = {std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
                     std::numeric_limits<double>::max()};
    double max[3] = {-std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
                     -std::numeric_limits<double>::max()};
    bool IsEmpty() const { return min[0] > max[0]; }
    void Add(const ON_3fPoint& p)
    {
        const double xyz[3] = {p.x, p.y, p.z};
        for (int k = 0; k < 3; ++k) {
            min[k] = std::min(min[k], xyz[k]);
            max[k] = std::max(max[k], xyz[k]);
        }
    }
};

// The finite vertices of the meshes that have faces (a vertex no face uses is rare enough not
// to need a pass over the faces).
Box BoxOfVertices(const ON_ClassArray<ON_Mesh>& meshes)
{
    Box box;
    for (int m = 0; m < meshes.Count(); ++m) {
        const ON_Mesh& mesh = meshes[m];
        if (mesh.FaceCount() == 0)
            continue;
        for (int v = 0; v < mesh.VertexCount(); ++v)
            if (mesh.m_V[v].IsValid())
                box.Add(mesh.m_V[v]);
    }
    return box;
}

// Model coordinates to picture coordinates: x to the right and y down in pixels, depth growing
// towards the viewer. Computed in double: the model may span the whole float range, or sit far
// from the origin with a tiny extent.
struct Projection {
    double x[4], y[4], depth[4];  // coefficients of x, y, z and the constant

    static Projection FittedTo(const Box& box)
    {
        double centre[3], extentRight = 0, extentUp = 0;
        for (int k = 0; k < 3; ++k)
            centre[k] = box.min[k] / 2 + box.max[k] / 2;
        // The box's outline on the picture: its corners' reach along both picture axes.
        for (int k = 0; k < 3; ++k) {
            const double half = box.max[k] / 2 - box.min[k] / 2;
            extentRight += 2 * half * std::fabs(kRight[k]);
            extentUp += 2 * half * std::fabs(kUp[k]);
        }
        const double roomX = kPreviewWidth - 2 * kPreviewMargin, roomY = kPreviewHeight - 2 * kPreviewMargin;
        double scale = std::numeric_limits<double>::max();
        if (extentRight > 0)
            scale = std::min(scale, roomX / extentRight);
        if (extentUp > 0)
            scale = std::min(scale, roomY / extentUp);
        if (!(scale < std::numeric_limits<double>::max()))
            scale = 1;  // a single point
        Projection p;
        for (int k = 0; k < 3; ++k) {
            p.x[k] = kRight[k] * scale;
            p.y[k] = -kUp[k] * scale;
            p.depth[k] = kToViewer[k] * scale;
        }
        p.x[3] = kPreviewWidth / 2.0 - Dot(p.x, centre[0], centre[1], centre[2]);
        p.y[3] = kPreviewHeight / 2.0 - Dot(p.y, centre[0], centre[1], centre[2]);
        p.depth[3] = -Dot(p.depth, centre[0], centre[1], centre[2]);
        return p;
    }
};

struct Corner {    // 16 bytes: passed in registers
    int32_t x, y;  // 1/16 pixel
    float depth;
    float light;
};

// How much light a surface with normal (x, y, z) reflects towards the viewer; either side of a
// face is lit, as meshes need not be closed or consistently oriented.
class Lighting {
public:
    Lighting()
    {
        double length = 0;
        for (int k = 0; k < 3; ++k) {
            m_light[k] = kLightInView[0] * kRight[k] + kLightInView[1] * kUp[k] + kLightInView[2] * kToViewer[k];
            length += m_light[k] * m_light[k];
        }
        for (double& c : m_light)
            c /= std::sqrt(length);
    }

    float Of(double x, double y, double z) const
    {
        const double length = std::sqrt(x * x + y * y + z * z);
        if (!(length > 0) || !std::isfinite(length))
            return kAmbient;
        const double facing = Dot(kToViewer, x, y, z) < 0 ? -1 : 1;
        const double diffuse = std::max(0.0, facing * Dot(m_light, x, y, z) / length);
        return kAmbient + kDiffuse * float(diffuse);
    }

    // The same for a normal of unit length, as meshes carry them: no square root.
    float OfUnit(const ON_3fVector& n) const
    {
        const double facing = Dot(kToViewer, n.x, n.y, n.z) < 0 ? -1 : 1;
        const double diffuse = std::min(1.0, std::max(0.0, facing * Dot(m_light, n.x, n.y, n.z)));
        return kAmbient + kDiffuse * float(diffuse);
    }

private:
    double m_light[3];
};

class Raster {
public:
    Raster()
        : m_depth(std::size_t(kPreviewWidth) * kPreviewHeight, -std::numeric_limits<float>::infinity()),
          m_light(m_depth.size(), 0.0f)
    {
    }

    void Triangle(Corner a, Corner b, Corner c)
    {
        // Pixel centres (i + 1/2, j + 1/2) inside the corners' box, clipped to the picture.
        const int32_t left = std::min({a.x, b.x, c.x}), right = std::max({a.x, b.x, c.x});
        const int32_t top = std::min({a.y, b.y, c.y}), bottom = std::max({a.y, b.y, c.y});
        const int x0 = std::max(0, FirstCentreAtOrAfter(left));
        const int x1 = std::min(kPreviewWidth - 1, LastCentreAtOrBefore(right));
        const int y0 = std::max(0, FirstCentreAtOrAfter(top));
        const int y1 = std::min(kPreviewHeight - 1, LastCentreAtOrBefore(bottom));
        if (x0 > x1 || y0 > y1) {
            // Between pixel centres. Smaller than a pixel (most faces of a big model): its middle
            // stands for it. A sliver: its longest side.
            if (right - left < kSubpixel && bottom - top < kSubpixel)
                return Plot((a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3, (a.depth + b.depth + c.depth) / 3,
                            (a.light + b.light + c.light) / 3);
            return LongestSide(a, b, c);
        }
        int64_t area = Cross(a, b, c);
        if (area < 0) {
            std::swap(b, c);
            area = -area;
        }
        if (area == 0)  // seen edge-on
            return LongestSide(a, b, c);
        const float inverseArea = 1.0f / float(area);
        for (int j = y0; j <= y1; ++j) {
            const int64_t py = j * kSubpixel + kSubpixel / 2;
            // In a wide box, only the row's span inside all three sides (a long diagonal sliver's
            // box is mostly outside); a narrow one is quicker to test pixel by pixel.
            int first = x0, last = x1;
            if (x1 - x0 >= kNarrowBox) {
                ClipToInside(b, c, py, first, last);
                ClipToInside(c, a, py, first, last);
                ClipToInside(a, b, py, first, last);
            }
            for (int i = first; i <= last; ++i) {
                const int64_t px = i * kSubpixel + kSubpixel / 2;
                const int64_t wa = Edge(b, c, px, py), wb = Edge(c, a, px, py), wc = Edge(a, b, px, py);
                if (wa < 0 || wb < 0 || wc < 0)
                    continue;
                const float fa = float(wa) * inverseArea, fb = float(wb) * inverseArea, fc = float(wc) * inverseArea;
                Set(i, j, fa * a.depth + fb * b.depth + fc * c.depth, fa * a.light + fb * b.light + fc * c.light);
            }
        }
    }

    // Whether a face with these corners (x, y) lies within a pixel and covers no pixel centre.
    // Every centre inside a model's outline is covered by a face that is drawn, so such a face
    // adds at most a pixel at the outline, which its corners, drawn as dots, stand in for.
    static bool IsSpeck(int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t cx, int32_t cy)
    {
        const int32_t left = std::min({ax, bx, cx}), right = std::max({ax, bx, cx});
        const int32_t top = std::min({ay, by, cy}), bottom = std::max({ay, by, cy});
        return right - left < kSubpixel && bottom - top < kSubpixel &&
               (FirstCentreAtOrAfter(left) > LastCentreAtOrBefore(right) ||
                FirstCentreAtOrAfter(top) > LastCentreAtOrBefore(bottom));
    }

    // One pixel at (x, y), in 1/16 pixel.
    void Dot(int32_t x, int32_t y, float depth, float light) { Plot(x, y, depth, light); }

    // Takes over the pixels where `other` drew nearer.
    void Merge(const Raster& other)
    {
        for (std::size_t p = 0; p < m_depth.size(); ++p)
            if (other.m_depth[p] >= m_depth[p]) {
                m_depth[p] = other.m_depth[p];
                m_light[p] = other.m_light[p];
            }
        m_drawn += other.m_drawn;
    }

    bool IsBlank() const { return m_drawn == 0; }

    RgbImage Picture() const
    {
        RgbImage image;
        image.width = kPreviewWidth;
        image.height = kPreviewHeight;
        image.pixels.resize(m_depth.size() * 3);
        for (std::size_t p = 0; p < m_depth.size(); ++p) {
            uint8_t* rgb = &image.pixels[p * 3];
            const bool covered = m_depth[p] > -std::numeric_limits<float>::infinity();
            for (int k = 0; k < 3; ++k)
                rgb[k] = covered ? uint8_t(std::min(255.0f, kSurface[k] * m_light[p] + 0.5f)) : kPreviewBackground[k];
        }
        return image;
    }

private:
    static int64_t Cross(const Corner& a, const Corner& b, const Corner& c)
    {
        return int64_t(b.x - a.x) * (c.y - a.y) - int64_t(b.y - a.y) * (c.x - a.x);
    }
    static int64_t Edge(const Corner& from, const Corner& to, int64_t px, int64_t py)
    {
        return (to.x - from.x) * (py - from.y) - (to.y - from.y) * (px - from.x);
    }
    static int64_t FloorDivide(int64_t a, int64_t b)  // b > 0
    {
        return a >= 0 ? a / b : -((-a + b - 1) / b);
    }

    // Narrows [first, last] to the pixels of row `py` whose centres lie on the inner side of the
    // side from `from` to `to` (where Edge is not negative).
    static void ClipToInside(const Corner& from, const Corner& to, int64_t py, int& first, int& last)
    {
        // Edge(px) = constant - dy * px along the row.
        const int64_t dy = to.y - from.y;
        const int64_t constant = int64_t(to.x - from.x) * (py - from.y) + dy * from.x;
        if (dy == 0) {
            if (constant < 0)
                last = first - 1;
        } else if (dy < 0) {  // px >= -constant / -dy
            const int64_t least = -FloorDivide(constant, -dy);
            first = int(std::max<int64_t>(first, FloorDivide(least - kSubpixel / 2 + kSubpixel - 1, kSubpixel)));
        } else {  // px <= constant / dy
            const int64_t most = FloorDivide(constant, dy);
            last = int(std::min<int64_t>(last, FloorDivide(most - kSubpixel / 2, kSubpixel)));
        }
    }

    // The centre of pixel i is at i * 16 + 8; shifts round towards minus infinity.
    static int FirstCentreAtOrAfter(int32_t position)
    {
        return (position - kSubpixel / 2 + kSubpixel - 1) >> kSubpixelBits;
    }
    static int LastCentreAtOrBefore(int32_t position) { return (position - kSubpixel / 2) >> kSubpixelBits; }

    // A face seen edge-on, or too thin to cover a pixel centre: its longest side, one pixel wide.
    void LongestSide(const Corner& a, const Corner& b, const Corner& c)
    {
        auto length = [](const Corner& p, const Corner& q) {
            return std::max(std::llabs(p.x - q.x), std::llabs(p.y - q.y));
        };
        const Corner* from = &a;
        const Corner* to = &b;
        if (length(b, c) > length(*from, *to)) {
            from = &b;
            to = &c;
        }
        if (length(c, a) > length(*from, *to)) {
            from = &c;
            to = &a;
        }
        const int32_t steps = length(*from, *to) / kSubpixel + 1;
        for (int32_t s = 0; s <= steps; ++s) {
            const float t = float(s) / float(steps);
            Plot(from->x + (to->x - from->x) * s / steps, from->y + (to->y - from->y) * s / steps,
                 from->depth + (to->depth - from->depth) * t, from->light + (to->light - from->light) * t);
        }
    }

    void Plot(int32_t x, int32_t y, float depth, float light)
    {
        const int32_t i = x >> kSubpixelBits, j = y >> kSubpixelBits;
        if (x >= 0 && y >= 0 && i < kPreviewWidth && j < kPreviewHeight)
            Set(int(i), int(j), depth, light);
    }

    void Set(int i, int j, float depth, float light)
    {
        // Without a branch: which of the faces on a pixel is nearest is as good as random.
        const std::size_t p = std::size_t(j) * kPreviewWidth + std::size_t(i);
        const bool nearer = depth >= m_depth[p];
        m_depth[p] = nearer ? depth : m_depth[p];
        m_light[p] = nearer ? light : m_light[p];
        m_drawn += nearer;
    }

    std::vector<float> m_depth;  // towards the viewer; -infinity where nothing is drawn
    std::vector<float> m_light;
    std::size_t m_drawn = 0;
};

// A vertex on the picture, computed once for all the faces that share it, in 8 bytes: most
// faces of a big model read three of these and nothing else.
struct ScreenPoint {
    int16_t x, y;   // 1/16 pixel; x is kUnusable for a vertex that is not a finite point
    int16_t depth;  // 1/32 pixel
    uint8_t light;  // 1/200 of full light, from the vertex normal where the mesh has normals
    uint8_t unused;
};
constexpr int16_t kUnusable = INT16_MIN;
constexpr float kDepthUnit = 32;
constexpr float kLightUnit = 200;
constexpr float kPerDepthUnit = 1 / kDepthUnit;
constexpr float kPerLightUnit = 1 / kLightUnit;

// Faces from this many on are drawn in two halves, the second on a second thread.
constexpr int kFacesWorthAThread = 1 << 18;

class MeshPainter {
public:
    MeshPainter(const Projection& projection, Raster& raster) : m_projection(projection), m_raster(raster) {}

    void Paint(const ON_Mesh& mesh)
    {
        const int faceCount = mesh.FaceCount();
        if (faceCount == 0)
            return;
        m_points.resize(std::size_t(mesh.VertexCount()));
        if (faceCount < kFacesWorthAThread) {
            const bool allUsable = Project(mesh, 0, m_points.size(), m_raster);
            return DrawFaces(mesh, 0, faceCount, allUsable, m_raster);
        }
        // Two halves on two threads: the vertices, then the faces, each half drawing into its
        // own raster.
        Raster second;
        const std::size_t halfOfVertices = m_points.size() / 2;
        bool secondHalfUsable = true;
        SideTask projectTask(true,
                             [&]() { secondHalfUsable = Project(mesh, halfOfVertices, m_points.size(), second); });
        const bool firstHalfUsable = Project(mesh, 0, halfOfVertices, m_raster);
        projectTask.Finish();
        const bool allUsable = firstHalfUsable && secondHalfUsable;
        const int half = faceCount / 2;
        SideTask drawTask(true, [&]() { DrawFaces(mesh, half, faceCount, allUsable, second); });
        DrawFaces(mesh, 0, half, allUsable, m_raster);
        drawTask.Finish();
        m_raster.Merge(second);
    }

private:
    void DrawFaces(const ON_Mesh& mesh, int first, int end, bool allUsable, Raster& raster) const
    {
        const bool smooth = mesh.HasVertexNormals();
        const unsigned vertexCount = unsigned(mesh.VertexCount());
        const ON_MeshFace* faces = mesh.m_F.Array();
        for (int f = first; f < end; ++f) {
            const int* vi = faces[f].vi;
            if (unsigned(vi[0]) >= vertexCount || unsigned(vi[1]) >= vertexCount || unsigned(vi[2]) >= vertexCount ||
                unsigned(vi[3]) >= vertexCount)
                continue;
            if (!allUsable && !IsUsable(vi))
                continue;
            Triangle(mesh, vi[0], vi[1], vi[2], smooth, raster);
            if (vi[2] != vi[3])
                Triangle(mesh, vi[0], vi[2], vi[3], smooth, raster);
        }
    }

    bool IsUsable(const int* vi) const
    {
        for (int k = 0; k < 4; ++k)
            if (m_points[std::size_t(vi[k])].x == kUnusable)
                return false;
        return true;
    }

    // Vertices [first, end) (each once: a vertex serves about six faces of a closed mesh) into
    // m_points, sized already, and, where the mesh has vertex normals, as dots on `raster`;
    // false if one of them is not a finite point.
    bool Project(const ON_Mesh& mesh, std::size_t first, std::size_t end, Raster& raster)
    {
        const Projection& t = m_projection;
        const ON_3fPoint* vertices = mesh.m_V.Array();
        const ON_3fVector* normals = mesh.HasVertexNormals() ? mesh.m_N.Array() : nullptr;
        bool allUsable = true;
        for (std::size_t v = first; v < end; ++v) {
            const ON_3fPoint& p = vertices[v];
            ScreenPoint& point = m_points[v];
            if (!p.IsValid()) {
                point.x = kUnusable;
                allUsable = false;
                continue;
            }
            // Within the picture by construction; the clamps keep rounding from leaving it.
            const double x = t.x[0] * p.x + t.x[1] * p.y + t.x[2] * p.z + t.x[3];
            const double y = t.y[0] * p.x + t.y[1] * p.y + t.y[2] * p.z + t.y[3];
            const double depth = t.depth[0] * p.x + t.depth[1] * p.y + t.depth[2] * p.z + t.depth[3];
            point.x = int16_t(std::min(kPreviewWidth + 1.0, std::max(-1.0, x)) * kSubpixel + 0.5);
            point.y = int16_t(std::min(kPreviewHeight + 1.0, std::max(-1.0, y)) * kSubpixel + 0.5);
            point.depth = int16_t(std::min(1000.0, std::max(-1000.0, depth)) * kDepthUnit);
            if (!normals) {
                point.light = 0;
                continue;
            }
            point.light = uint8_t(m_lighting.OfUnit(normals[v]) * kLightUnit + 0.5f);
            const Corner dot = CornerOf(point);
            raster.Dot(dot.x, dot.y, dot.depth, dot.light);
        }
        return allUsable;
    }

    static Corner CornerOf(const ScreenPoint& p)
    {
        return {p.x, p.y, float(p.depth) * kPerDepthUnit, float(p.light) * kPerLightUnit};
    }

    void Triangle(const ON_Mesh& mesh, int a, int b, int c, bool smooth, Raster& raster) const
    {
        const ScreenPoint pa = m_points[std::size_t(a)], pb = m_points[std::size_t(b)], pc = m_points[std::size_t(c)];
        if (!smooth || !Raster::IsSpeck(pa.x, pa.y, pb.x, pb.y, pc.x, pc.y))
            LargerTriangle(mesh, a, b, c, smooth, raster);
    }

    // A face that may cover pixel centres, or one without vertex normals. Kept out of line, so
    // that the loop over the faces stays small.
    [[gnu::noinline]] void LargerTriangle(const ON_Mesh& mesh, int a, int b, int c, bool smooth, Raster& raster) const
    {
        const ScreenPoint pa = m_points[std::size_t(a)], pb = m_points[std::size_t(b)], pc = m_points[std::size_t(c)];
        Corner ca = CornerOf(pa), cb = CornerOf(pb), cc = CornerOf(pc);
        if (!smooth)
            ca.light = cb.light = cc.light = FaceLight(mesh.m_V[a], mesh.m_V[b], mesh.m_V[c]);
        raster.Triangle(ca, cb, cc);
    }

    // A face without vertex normals is lit by its own normal, from its corners in double (float
    // differences of huge coordinates could overflow).
    float FaceLight(const ON_3fPoint& pa, const ON_3fPoint& pb, const ON_3fPoint& pc) const
    {
        const double u[3] = {double(pb.x) - pa.x, double(pb.y) - pa.y, double(pb.z) - pa.z};
        const double v[3] = {double(pc.x) - pa.x, double(pc.y) - pa.y, double(pc.z) - pa.z};
        const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
        const double largest = std::max({std::fabs(n[0]), std::fabs(n[1]), std::fabs(n[2])});
        const double s = largest > 0 && std::isfinite(largest) ? 1 / largest : 0;
        return m_lighting.Of(n[0] * s, n[1] * s, n[2] * s);
    }

    const Projection& m_projection;
    Raster& m_raster;
    Lighting m_lighting;
    std::vector<ScreenPoint> m_points;  // of the mesh being painted
};

}  // namespace

RgbImage RenderPreview(const ON_ClassArray<ON_Mesh>& meshes)
{
    const Box box = BoxOfVertices(meshes);
    if (box.IsEmpty())
        return RgbImage();
    const Projection projection = Projection::FittedTo(box);
    Raster raster;
    MeshPainter painter(projection, raster);
    for (int m = 0; m < meshes.Count(); ++m)
        painter.Paint(meshes[m]);
    return raster.IsBlank() ? RgbImage() : raster.Picture();
}

}  // namespace tlmio
