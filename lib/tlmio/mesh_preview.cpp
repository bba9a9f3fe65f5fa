#include "tlmio/mesh_preview.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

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

// Corner positions in 1/16 pixel, so that faces sharing an edge agree exactly on its pixels.
constexpr int kSubpixelBits = 4;
constexpr int64_t kSubpixel = int64_t(1) << kSubpixelBits;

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

bool IsUsableFace(const ON_MeshFace& face, const ON_Mesh& mesh)
{
    for (int vi : face.vi)
        if (vi < 0 || vi >= mesh.VertexCount() || !mesh.m_V[vi].IsValid())
            return false;
    return true;
}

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

struct Corner {
    int64_t x, y;  // 1/16 pixel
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
        int64_t area = Cross(a, b, c);
        if (area < 0) {
            std::swap(b, c);
            area = -area;
        }
        if (area == 0)
            return LongestSide(a, b, c);
        // Pixel centres (i + 1/2, j + 1/2) inside the corners' box, clipped to the picture.
        const int x0 = std::max(0, FirstCentreAtOrAfter(std::min({a.x, b.x, c.x})));
        const int x1 = std::min(kPreviewWidth - 1, FirstCentreAtOrAfter(std::max({a.x, b.x, c.x}) + 1) - 1);
        const int y0 = std::max(0, FirstCentreAtOrAfter(std::min({a.y, b.y, c.y})));
        const int y1 = std::min(kPreviewHeight - 1, FirstCentreAtOrAfter(std::max({a.y, b.y, c.y}) + 1) - 1);
        if (x0 > x1 || y0 > y1)  // smaller than a pixel, between centres: its middle stands for it
            return Plot((a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3, (a.depth + b.depth + c.depth) / 3,
                        (a.light + b.light + c.light) / 3);
        const float inverseArea = 1.0f / float(area);
        for (int j = y0; j <= y1; ++j) {
            const int64_t py = j * kSubpixel + kSubpixel / 2;
            for (int i = x0; i <= x1; ++i) {
                const int64_t px = i * kSubpixel + kSubpixel / 2;
                const int64_t wa = Edge(b, c, px, py), wb = Edge(c, a, px, py), wc = Edge(a, b, px, py);
                if (wa < 0 || wb < 0 || wc < 0)
                    continue;
                const float fa = float(wa) * inverseArea, fb = float(wb) * inverseArea, fc = float(wc) * inverseArea;
                Set(i, j, fa * a.depth + fb * b.depth + fc * c.depth, fa * a.light + fb * b.light + fc * c.light);
            }
        }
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
        return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    }
    static int64_t Edge(const Corner& from, const Corner& to, int64_t px, int64_t py)
    {
        return (to.x - from.x) * (py - from.y) - (to.y - from.y) * (px - from.x);
    }
    static int FirstCentreAtOrAfter(int64_t position)
    {
        // Centre of pixel i: i * 16 + 8; the smallest i with that >= position.
        const int64_t shifted = position - kSubpixel / 2;
        return int(shifted >= 0 ? (shifted + kSubpixel - 1) / kSubpixel : -((-shifted) / kSubpixel));
    }

    // A face seen edge-on is drawn as its longest side, one pixel wide.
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
        const int64_t steps = length(*from, *to) / kSubpixel + 1;
        for (int64_t s = 0; s <= steps; ++s) {
            const float t = float(s) / float(steps);
            Plot(from->x + (to->x - from->x) * s / steps, from->y + (to->y - from->y) * s / steps,
                 from->depth + (to->depth - from->depth) * t, from->light + (to->light - from->light) * t);
        }
    }

    void Plot(int64_t x, int64_t y, float depth, float light)
    {
        const int64_t i = x / kSubpixel, j = y / kSubpixel;
        if (x >= 0 && y >= 0 && i < kPreviewWidth && j < kPreviewHeight)
            Set(int(i), int(j), depth, light);
    }

    void Set(int i, int j, float depth, float light)
    {
        const std::size_t p = std::size_t(j) * kPreviewWidth + std::size_t(i);
        if (depth >= m_depth[p]) {
            m_depth[p] = depth;
            m_light[p] = light;
            ++m_drawn;
        }
    }

    std::vector<float> m_depth;  // towards the viewer; -infinity where nothing is drawn
    std::vector<float> m_light;
    std::size_t m_drawn = 0;
};

class MeshPainter {
public:
    MeshPainter(const Projection& projection, Raster& raster) : m_projection(projection), m_raster(raster) {}

    void Paint(const ON_Mesh& mesh)
    {
        const bool smooth = mesh.HasVertexNormals();
        for (int f = 0; f < mesh.FaceCount(); ++f) {
            const ON_MeshFace& face = mesh.m_F[f];
            if (!IsUsableFace(face, mesh))
                continue;
            Triangle(mesh, face.vi[0], face.vi[1], face.vi[2], smooth);
            if (face.IsQuad())
                Triangle(mesh, face.vi[0], face.vi[2], face.vi[3], smooth);
        }
    }

private:
    void Triangle(const ON_Mesh& mesh, int a, int b, int c, bool smooth)
    {
        const ON_3fPoint &pa = mesh.m_V[a], &pb = mesh.m_V[b], &pc = mesh.m_V[c];
        Corner ca = Project(pa), cb = Project(pb), cc = Project(pc);
        if (smooth) {
            ca.light = LightOf(mesh.m_N[a]);
            cb.light = LightOf(mesh.m_N[b]);
            cc.light = LightOf(mesh.m_N[c]);
        } else {
            // The face's own normal, from its corners in double (float differences of huge
            // coordinates could overflow).
            const double u[3] = {double(pb.x) - pa.x, double(pb.y) - pa.y, double(pb.z) - pa.z};
            const double v[3] = {double(pc.x) - pa.x, double(pc.y) - pa.y, double(pc.z) - pa.z};
            const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
            const double largest = std::max({std::fabs(n[0]), std::fabs(n[1]), std::fabs(n[2])});
            const double s = largest > 0 && std::isfinite(largest) ? 1 / largest : 0;
            ca.light = cb.light = cc.light = m_lighting.Of(n[0] * s, n[1] * s, n[2] * s);
        }
        m_raster.Triangle(ca, cb, cc);
    }

    float LightOf(const ON_3fVector& n) const { return m_lighting.Of(n.x, n.y, n.z); }

    Corner Project(const ON_3fPoint& p) const
    {
        const Projection& t = m_projection;
        const double x = t.x[0] * p.x + t.x[1] * p.y + t.x[2] * p.z + t.x[3];
        const double y = t.y[0] * p.x + t.y[1] * p.y + t.y[2] * p.z + t.y[3];
        const double depth = t.depth[0] * p.x + t.depth[1] * p.y + t.depth[2] * p.z + t.depth[3];
        // Within the picture by construction; the clamp keeps rounding from leaving it.
        return {int64_t(std::lround(std::clamp(x, -1.0, kPreviewWidth + 1.0) * kSubpixel)),
                int64_t(std::lround(std::clamp(y, -1.0, kPreviewHeight + 1.0) * kSubpixel)), float(depth), 0.0f};
    }

    const Projection& m_projection;
    Raster& m_raster;
    Lighting m_lighting;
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
