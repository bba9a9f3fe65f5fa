#include "tlmio/mesh_preview.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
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

// What is drawn on a pixel, as one number: its depth towards the viewer in 1/32 pixel, offset to
// be positive, above its light in 1/200 of full light. The nearer of two samples is the larger,
// and of two at the same depth the lighter.
using Sample = uint32_t;
constexpr Sample kNothing = 0;  // no sample is this small: depths stay within +-1000 pixels
constexpr float kDepthUnit = 32;
constexpr float kLightUnit = 200;
constexpr float kSampleDepthOffset = 32768;
constexpr int kSampleLightBits = 8;

// From a depth and a light in those units, rounded.
Sample SampleOf(float depth, float light)
{
    return Sample(depth + (kSampleDepthOffset + 0.5f)) << kSampleLightBits | Sample(light + 0.5f);
}

// The same from whole units, as vertices have them.
Sample SampleOfUnits(int32_t depth, int32_t light)
{
    return Sample(depth + int32_t(kSampleDepthOffset)) << kSampleLightBits | Sample(light);
}

float LightOfSample(Sample sample)
{
    return float(sample & ((1u << kSampleLightBits) - 1)) / kLightUnit;
}

struct Corner {    // 16 bytes: passed in registers
    int32_t x, y;  // 1/16 pixel
    float depth;   // 1/32 pixel
    float light;   // 1/200 of full light
};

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

// Vertices taken together by the box's quick pass: 4 x 3 floats, so that the compiler can keep
// its minima and maxima in vector registers.
constexpr int kBoxLanes = 4;

// Adds `count` vertices to `box` when all of them are finite points; false, with `box`
// unchanged, if one is not.
bool AddFiniteVertices(const ON_3fPoint* vertices, int count, Box& box)
{
    constexpr int kFloats = 3 * kBoxLanes;
    float low[kFloats], high[kFloats], nonFinite[kFloats];
    for (int k = 0; k < kFloats; ++k) {
        low[k] = std::numeric_limits<float>::infinity();
        high[k] = -std::numeric_limits<float>::infinity();
        nonFinite[k] = 0;
    }
    auto take = [&](const ON_3fPoint* lane) {
        float xyz[kFloats];
        for (int l = 0; l < kBoxLanes; ++l) {
            xyz[3 * l] = lane[l].x;
            xyz[3 * l + 1] = lane[l].y;
            xyz[3 * l + 2] = lane[l].z;
        }
        for (int k = 0; k < kFloats; ++k) {
            low[k] = xyz[k] < low[k] ? xyz[k] : low[k];
            high[k] = xyz[k] > high[k] ? xyz[k] : high[k];
            nonFinite[k] += xyz[k] - xyz[k];  // 0, or from an infinity or a NaN on, NaN
        }
    };
    int v = 0;
    for (; v + kBoxLanes <= count; v += kBoxLanes)
        take(vertices + v);
    if (v < count) {  // the last few, repeated to fill the lanes
        ON_3fPoint last[kBoxLanes];
        for (int l = 0; l < kBoxLanes; ++l)
            last[l] = vertices[std::min(v + l, count - 1)];
        take(last);
    }
    for (int k = 0; k < kFloats; ++k)
        if (nonFinite[k] != 0)
            return false;
    for (int k = 0; k < kFloats; ++k) {
        box.min[k % 3] = std::min(box.min[k % 3], double(low[k]));
        box.max[k % 3] = std::max(box.max[k % 3], double(high[k]));
    }
    return true;
}

// Vertices from this many on are boxed in two halves, the second on a second thread.
constexpr int kVerticesWorthAThread = 1 << 17;

bool AddFiniteVertices(const ON_Mesh& mesh, Box& box)
{
    const ON_3fPoint* vertices = mesh.m_V.Array();
    const int count = mesh.VertexCount(), half = count / 2;
    Box second;
    bool secondFinite = true;
    SideTask task(count >= kVerticesWorthAThread,
                  [&]() { secondFinite = AddFiniteVertices(vertices + half, count - half, second); });
    Box first = box;
    const bool firstFinite = AddFiniteVertices(vertices, half, first);
    task.Finish();
    if (!firstFinite || !secondFinite)
        return false;
    for (int k = 0; k < 3; ++k) {
        box.min[k] = std::min(first.min[k], second.min[k]);
        box.max[k] = std::max(first.max[k], second.max[k]);
    }
    return true;
}

// The finite vertices of the meshes that have faces (a vertex no face uses is rare enough not
// to need a pass over the faces); `allFinite` tells which meshes have no other.
Box BoxOfVertices(const ON_ClassArray<ON_Mesh>& meshes, std::vector<bool>& allFinite)
{
    Box box;
    allFinite.assign(std::size_t(meshes.Count()), false);
    for (int m = 0; m < meshes.Count(); ++m) {
        const ON_Mesh& mesh = meshes[m];
        if (mesh.FaceCount() == 0)
            continue;
        if (AddFiniteVertices(mesh, box)) {
            allFinite[std::size_t(m)] = true;
            continue;
        }
        for (int v = 0; v < mesh.VertexCount(); ++v)
            if (mesh.m_V[v].IsValid())
                box.Add(mesh.m_V[v]);
    }
    return box;
}

// A vertex's place on the picture: x to the right and y down, in 1/16 pixel, and its depth
// towards the viewer, in 1/32 pixel; from a pixel outside the picture to one beyond it.
struct Place {
    int32_t x, y;
    int32_t depth;
};
constexpr int32_t kLeastXY = -kSubpixel;
constexpr int32_t kMostX = (kPreviewWidth + 1) * kSubpixel;
constexpr int32_t kMostY = (kPreviewHeight + 1) * kSubpixel;
constexpr int32_t kMostDepth = 1000 * int32_t(kDepthUnit);

// Model coordinates to picture coordinates, about the middle of the model's box. Computed in
// double: the model may span the whole float range, or sit far from the origin with a tiny
// extent.
// Vertices taken together by the projection in float, written lane by lane so that the
// compiler can do them in vector registers.
constexpr int kLanes = 16;

struct PlaceLanes {
    int32_t x[kLanes], y[kLanes], depth[kLanes];
};

struct Projection {
    double centre[3];
    double x[3], y[3], depth[3];  // coefficients of the offsets from the centre
    // The same in float, in the units of Place and with its rounding offsets, for models whose
    // size and distance from the origin the float arithmetic can take.
    bool fitsFloat;
    float centreFloat[3], xFloat[4], yFloat[4], depthFloat[3];

    static Projection FittedTo(const Box& box)
    {
        Projection p;
        double extentRight = 0, extentUp = 0;
        for (int k = 0; k < 3; ++k)
            p.centre[k] = box.min[k] / 2 + box.max[k] / 2;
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
        double farthest = 0;
        for (int k = 0; k < 3; ++k) {
            p.x[k] = kRight[k] * scale;
            p.y[k] = -kUp[k] * scale;
            p.depth[k] = kToViewer[k] * scale;
            farthest = std::max({farthest, std::fabs(box.min[k]), std::fabs(box.max[k])});
            p.centreFloat[k] = float(p.centre[k]);
            p.xFloat[k] = float(p.x[k] * kSubpixel);
            p.yFloat[k] = float(p.y[k] * kSubpixel);
            p.depthFloat[k] = float(p.depth[k] * kDepthUnit);
        }
        p.xFloat[3] = kPreviewWidth / 2.0f * kSubpixel + 0.5f;
        p.yFloat[3] = kPreviewHeight / 2.0f * kSubpixel + 0.5f;
        // Offsets from the centre are exact enough in float at any distance from the origin;
        // the limits keep them and the coefficients far from overflowing.
        p.fitsFloat = farthest < 1e30 && scale < 1e30;
        return p;
    }

    // Places of kLanes finite points within the model's box, when it fits float.
    void OfLanes(const float (&px)[kLanes], const float (&py)[kLanes], const float (&pz)[kLanes],
                 PlaceLanes& places) const
    {
        float fx[kLanes], fy[kLanes], fz[kLanes];
        for (int k = 0; k < kLanes; ++k) {
            const float dx = px[k] - centreFloat[0], dy = py[k] - centreFloat[1], dz = pz[k] - centreFloat[2];
            fx[k] = xFloat[3] + xFloat[0] * dx + xFloat[1] * dy + xFloat[2] * dz;
            fy[k] = yFloat[3] + yFloat[0] * dx + yFloat[1] * dy + yFloat[2] * dz;
            fz[k] = depthFloat[0] * dx + depthFloat[1] * dy + depthFloat[2] * dz;
        }
        // Within the picture by construction; the clamps keep rounding from leaving it.
        for (int k = 0; k < kLanes; ++k) {
            places.x[k] = std::min(kMostX, std::max(kLeastXY, int32_t(fx[k])));
            places.y[k] = std::min(kMostY, std::max(kLeastXY, int32_t(fy[k])));
            places.depth[k] = std::min(kMostDepth, std::max(-kMostDepth, int32_t(fz[k])));
        }
    }

    // Of a finite point. Within the picture by construction; the clamps keep rounding from
    // leaving it.
    Place Of(const ON_3fPoint& point) const
    {
        const double d[3] = {point.x - centre[0], point.y - centre[1], point.z - centre[2]};
        const double px = kPreviewWidth / 2.0 + x[0] * d[0] + x[1] * d[1] + x[2] * d[2];
        const double py = kPreviewHeight / 2.0 + y[0] * d[0] + y[1] * d[1] + y[2] * d[2];
        const double pz = depth[0] * d[0] + depth[1] * d[1] + depth[2] * d[2];
        return {int32_t(std::min(kPreviewWidth + 1.0, std::max(-1.0, px)) * kSubpixel + 0.5),
                int32_t(std::min(kPreviewHeight + 1.0, std::max(-1.0, py)) * kSubpixel + 0.5),
                int32_t(std::min(1000.0, std::max(-1000.0, pz)) * kDepthUnit)};
    }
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
        for (int k = 0; k < 3; ++k) {
            m_light[k] /= std::sqrt(length);
            m_lightFloat[k] = float(m_light[k]);
            m_toViewer[k] = float(kToViewer[k]);
        }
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

    // For normals of unit length, as meshes carry them, in 1/200 of full light, rounded: in
    // float and lane by lane, as every vertex of a big model gets here. The same arithmetic for
    // one normal as for many, so that a vertex's dot and its faces' corners agree.
    void UnitsOfLanes(const float (&nx)[kLanes], const float (&ny)[kLanes], const float (&nz)[kLanes],
                      int32_t (&units)[kLanes]) const
    {
        // Three loops: a comparison followed by more arithmetic in one loop keeps compilers
        // from using vector registers unless floating-point exceptions are ignored.
        float light[kLanes];
        for (int k = 0; k < kLanes; ++k)
            light[k] = Unclamped(nx[k], ny[k], nz[k]);
        for (int k = 0; k < kLanes; ++k)
            light[k] = Clamped(light[k]);
        for (int k = 0; k < kLanes; ++k)
            units[k] = int32_t(light[k]);
    }
    int32_t UnitsOfUnit(const ON_3fVector& n) const { return int32_t(Clamped(Unclamped(n.x, n.y, n.z))); }

private:
    // Light for the diffuse part outside [0, 1] too, plus a half for rounding: clamped
    // afterwards, which keeps the arithmetic free of branches.
    float Unclamped(float nx, float ny, float nz) const
    {
        const float facing = m_toViewer[0] * nx + m_toViewer[1] * ny + m_toViewer[2] * nz;
        const float lit = m_lightFloat[0] * nx + m_lightFloat[1] * ny + m_lightFloat[2] * nz;
        return (kAmbient * kLightUnit + 0.5f) + kDiffuse * kLightUnit * (lit * std::copysign(1.0f, facing));
    }
    // Between no diffuse light and full light, and no more than these where a normal is not a
    // unit vector or not a number.
    static float Clamped(float unclamped)
    {
        constexpr float kLeast = kAmbient * kLightUnit + 0.5f, kMost = (kAmbient + kDiffuse) * kLightUnit + 0.5f;
        return std::min(kMost, std::max(kLeast, unclamped));
    }

    double m_light[3];
    float m_lightFloat[3], m_toViewer[3];
};

class Raster {
public:
    Raster() : m_nearest(std::size_t(kPreviewWidth) * kPreviewHeight, kNothing) {}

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
                return Plot((a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3,
                            SampleOf((a.depth + b.depth + c.depth) / 3, (a.light + b.light + c.light) / 3));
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
                Set(i, j,
                    SampleOf(fa * a.depth + fb * b.depth + fc * c.depth, fa * a.light + fb * b.light + fc * c.light));
            }
        }
    }

    // One pixel at (x, y), in 1/16 pixel.
    void Dot(int32_t x, int32_t y, Sample sample) { Plot(x, y, sample); }

    // Takes over the pixels where `other` drew nearer. The nearest of a pixel's samples does not
    // depend on the order they come in, so neither does the picture on how the work was split.
    void Merge(const Raster& other)
    {
        for (std::size_t p = 0; p < m_nearest.size(); ++p)
            m_nearest[p] = std::max(m_nearest[p], other.m_nearest[p]);
    }

    bool IsBlank() const
    {
        return std::all_of(m_nearest.begin(), m_nearest.end(), [](Sample s) { return s == kNothing; });
    }

    RgbImage Picture() const
    {
        RgbImage image;
        image.width = kPreviewWidth;
        image.height = kPreviewHeight;
        image.pixels.resize(m_nearest.size() * 3);
        for (std::size_t p = 0; p < m_nearest.size(); ++p) {
            uint8_t* rgb = &image.pixels[p * 3];
            const float light = LightOfSample(m_nearest[p]);
            for (int k = 0; k < 3; ++k)
                rgb[k] = m_nearest[p] != kNothing ? uint8_t(std::min(255.0f, kSurface[k] * light + 0.5f))
                                                  : kPreviewBackground[k];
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
                 SampleOf(from->depth + (to->depth - from->depth) * t, from->light + (to->light - from->light) * t));
        }
    }

    void Plot(int32_t x, int32_t y, Sample sample)
    {
        const int32_t i = x >> kSubpixelBits, j = y >> kSubpixelBits;
        if (x >= 0 && y >= 0 && i < kPreviewWidth && j < kPreviewHeight)
            Set(int(i), int(j), sample);
    }

    void Set(int i, int j, Sample sample)
    {
        Sample& nearest = m_nearest[std::size_t(j) * kPreviewWidth + std::size_t(i)];
        nearest = std::max(nearest, sample);
    }

    std::vector<Sample> m_nearest;  // of each pixel, rows from the top
};

// Where a vertex lies on the picture, computed once for all the faces that share it, in 4
// bytes: most faces of a big model read three of these and nothing else. A byte each: the
// pixel's column and row, and the column and row of pixel centres at or left of (above) it,
// each offset so that none is negative. Which of these a face's corners share tells whether
// their dots stand for the face (see IsLeftToCorners).
using ScreenPoint = uint32_t;
constexpr ScreenPoint kUnusable = 0xFFFFFFFF;  // a vertex that is not a finite point

ScreenPoint ScreenPointAt(int32_t x, int32_t y)
{
    // Places lie within a pixel of the picture, so every index fits its byte.
    const uint32_t column = uint32_t(x + kSubpixel) >> kSubpixelBits;
    const uint32_t row = uint32_t(y + kSubpixel) >> kSubpixelBits;
    const uint32_t centreColumn = uint32_t(x + kSubpixel + kSubpixel / 2) >> kSubpixelBits;
    const uint32_t centreRow = uint32_t(y + kSubpixel + kSubpixel / 2) >> kSubpixelBits;
    return column | row << 8 | centreColumn << 16 | centreRow << 24;
}
static_assert(kPreviewWidth + 3 < 0xFF && kPreviewHeight + 3 < 0xFF, "an index takes a byte");

// Faces from this many on are drawn in two halves, the second on a second thread.
constexpr int kFacesWorthAThread = 1 << 18;

class MeshPainter {
public:
    MeshPainter(const Projection& projection, Raster& raster) : m_projection(projection), m_raster(raster) {}

    // `allFinite`: whether every vertex of `mesh` is a finite point.
    void Paint(const ON_Mesh& mesh, bool allFinite)
    {
        const int faceCount = mesh.FaceCount();
        if (faceCount == 0)
            return;
        m_inFloat = allFinite && m_projection.fitsFloat;
        const std::size_t vertexCount = std::size_t(mesh.VertexCount());
        if (vertexCount > m_pointCapacity) {
            m_points.reset(new ScreenPoint[vertexCount]);  // left unset: every vertex is projected
            m_pointCapacity = vertexCount;
        }
        if (faceCount < kFacesWorthAThread) {
            const bool allUsable = Project(mesh, 0, vertexCount, m_raster);
            return DrawFaces(mesh, 0, faceCount, allUsable, m_raster);
        }
        // Two halves on two threads: the vertices, then the faces, each half drawing into its
        // own raster.
        Raster second;
        const std::size_t halfOfVertices = vertexCount / 2;
        bool secondHalfUsable = true;
        SideTask projectTask(true, [&]() { secondHalfUsable = Project(mesh, halfOfVertices, vertexCount, second); });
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
        if (mesh.HasVertexNormals())
            return DrawFacesOf<true>(mesh, first, end, allUsable, raster);
        DrawFacesOf<false>(mesh, first, end, allUsable, raster);
    }

    template <bool kSmooth>
    void DrawFacesOf(const ON_Mesh& mesh, int first, int end, bool allUsable, Raster& raster) const
    {
        const unsigned vertexCount = unsigned(mesh.VertexCount());
        const ON_MeshFace* faces = mesh.m_F.Array();
        const ScreenPoint* points = m_points.get();
        for (int f = first; f < end; ++f) {
            const int* vi = faces[f].vi;
            if (unsigned(vi[0]) >= vertexCount || unsigned(vi[1]) >= vertexCount || unsigned(vi[2]) >= vertexCount ||
                unsigned(vi[3]) >= vertexCount)
                continue;
            const ScreenPoint a = points[vi[0]], b = points[vi[1]], c = points[vi[2]];
            if (!allUsable && !IsUsable(vi))
                continue;
            if (!kSmooth || !IsLeftToCorners(a, b, c))
                LargerTriangle(mesh, vi[0], vi[1], vi[2], kSmooth, raster);
            if (vi[2] != vi[3] && (!kSmooth || !IsLeftToCorners(a, c, points[vi[3]])))
                LargerTriangle(mesh, vi[0], vi[2], vi[3], kSmooth, raster);
        }
    }

    bool IsUsable(const int* vi) const
    {
        for (int k = 0; k < 4; ++k)
            if (m_points[std::size_t(vi[k])] == kUnusable)
                return false;
        return true;
    }

    // Whether the dots drawn at a face's corners stand for the face: its corners lie in one
    // pixel, or the face is less than a pixel high and wide and lies between two columns (rows)
    // of pixel centres. In the second case it covers a centre at most on its left (upper) side,
    // where one of its corners lies in that centre's pixel. Every centre inside a model's
    // outline is covered by a face that is drawn, so the faces left out add at most a pixel at
    // the outline, which their corners' dots stand in for.
    static bool IsLeftToCorners(ScreenPoint a, ScreenPoint b, ScreenPoint c)
    {
        // Which bytes all three share; in integers, without branches, as which faces get here
        // is as good as random.
        const ScreenPoint differ = (a ^ b) | (a ^ c);
        const int column = int((differ & 0xFF) == 0), row = int((differ & 0xFF00) == 0);
        const int centreColumn = int((differ & 0xFF0000) == 0), centreRow = int((differ & 0xFF000000) == 0);
        return ((column & row) | (centreColumn & (row | centreRow)) | (centreRow & (column | centreColumn))) != 0;
    }

    // Vertices [first, end) (each once: a vertex serves about six faces of a closed mesh) into
    // m_points and, where the mesh has vertex normals, as dots on `raster`; false if one of them
    // is not a finite point.
    bool Project(const ON_Mesh& mesh, std::size_t first, std::size_t end, Raster& raster)
    {
        if (m_inFloat) {
            ProjectInLanes(mesh, first, end, raster);
            return true;
        }
        const ON_3fPoint* vertices = mesh.m_V.Array();
        const ON_3fVector* normals = mesh.HasVertexNormals() ? mesh.m_N.Array() : nullptr;
        ScreenPoint* points = m_points.get();
        bool allUsable = true;
        for (std::size_t v = first; v < end; ++v) {
            const ON_3fPoint& p = vertices[v];
            if (!p.IsValid()) {
                points[v] = kUnusable;
                allUsable = false;
                continue;
            }
            const Place place = m_projection.Of(p);
            points[v] = ScreenPointAt(place.x, place.y);
            if (normals)
                raster.Dot(place.x, place.y, SampleOfUnits(place.depth, m_lighting.UnitsOfUnit(normals[v])));
        }
        return allUsable;
    }

    // The same for finite vertices of a model that fits float, kLanes at a time.
    void ProjectInLanes(const ON_Mesh& mesh, std::size_t first, std::size_t end, Raster& raster)
    {
        const ON_3fPoint* vertices = mesh.m_V.Array();
        const ON_3fVector* normals = mesh.HasVertexNormals() ? mesh.m_N.Array() : nullptr;
        ScreenPoint* points = m_points.get();
        for (std::size_t v = first; v < end; v += kLanes) {
            const int count = int(std::min<std::size_t>(kLanes, end - v));
            float x[kLanes], y[kLanes], z[kLanes];
            PlaceLanes places;
            LoadLanes(vertices + v, count, x, y, z);
            m_projection.OfLanes(x, y, z, places);
            ScreenPoint lanePoints[kLanes];
            for (int k = 0; k < kLanes; ++k)
                lanePoints[k] = ScreenPointAt(places.x[k], places.y[k]);
            std::copy(lanePoints, lanePoints + count, points + v);
            if (!normals)
                continue;
            int32_t light[kLanes];
            LoadLanes(normals + v, count, x, y, z);
            m_lighting.UnitsOfLanes(x, y, z, light);
            for (int k = 0; k < count; ++k)
                raster.Dot(places.x[k], places.y[k], SampleOfUnits(places.depth[k], light[k]));
        }
    }

    // The coordinates of `count` points or vectors into lanes; the last repeats in the lanes left.
    template <typename XYZ>
    static void LoadLanes(const XYZ* items, int count, float (&x)[kLanes], float (&y)[kLanes], float (&z)[kLanes])
    {
        if (count == kLanes) {
            for (int k = 0; k < kLanes; ++k) {
                x[k] = items[k].x;
                y[k] = items[k].y;
                z[k] = items[k].z;
            }
            return;
        }
        for (int k = 0; k < kLanes; ++k) {
            const XYZ& item = items[std::min(k, count - 1)];
            x[k] = item.x;
            y[k] = item.y;
            z[k] = item.z;
        }
    }

    // A face that may cover pixel centres, or one without vertex normals: its corners are
    // projected again, as few faces of a big model get here. Kept out of line, so that the loop
    // over the faces stays small.
    [[gnu::noinline]] void LargerTriangle(const ON_Mesh& mesh, int a, int b, int c, bool smooth, Raster& raster) const
    {
        Corner corners[3];
        const int vi[3] = {a, b, c};
        PlaceLanes places;
        int32_t light[kLanes] = {};
        if (m_inFloat) {
            float x[kLanes], y[kLanes], z[kLanes];
            const ON_3fPoint vertices[3] = {mesh.m_V[a], mesh.m_V[b], mesh.m_V[c]};
            LoadLanes(vertices, 3, x, y, z);
            m_projection.OfLanes(x, y, z, places);
            if (smooth) {
                const ON_3fVector normals[3] = {mesh.m_N[a], mesh.m_N[b], mesh.m_N[c]};
                LoadLanes(normals, 3, x, y, z);
                m_lighting.UnitsOfLanes(x, y, z, light);
            }
        } else {
            for (int k = 0; k < 3; ++k) {
                const Place place = m_projection.Of(mesh.m_V[vi[k]]);
                places.x[k] = place.x;
                places.y[k] = place.y;
                places.depth[k] = place.depth;
                light[k] = smooth ? m_lighting.UnitsOfUnit(mesh.m_N[vi[k]]) : 0;
            }
        }
        for (int k = 0; k < 3; ++k)
            corners[k] = {places.x[k], places.y[k], float(places.depth[k]), float(light[k])};
        if (!smooth)
            corners[0].light = corners[1].light = corners[2].light =
                FaceLight(mesh.m_V[a], mesh.m_V[b], mesh.m_V[c]) * kLightUnit;
        raster.Triangle(corners[0], corners[1], corners[2]);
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
    std::unique_ptr<ScreenPoint[]> m_points;  // of the mesh being painted
    std::size_t m_pointCapacity = 0;
    bool m_inFloat = false;  // whether the mesh being painted is projected in float
};

}  // namespace

RgbImage RenderPreview(const ON_ClassArray<ON_Mesh>& meshes)
{
    std::vector<bool> allFinite;
    const Box box = BoxOfVertices(meshes, allFinite);
    if (box.IsEmpty())
        return RgbImage();
    const Projection projection = Projection::FittedTo(box);
    Raster raster;
    MeshPainter painter(projection, raster);
    for (int m = 0; m < meshes.Count(); ++m)
        painter.Paint(meshes[m], allFinite[std::size_t(m)]);
    return raster.IsBlank() ? RgbImage() : raster.Picture();
}

}  // namespace tlmio
