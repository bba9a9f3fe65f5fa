#include "tlmio/stl_weld.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "tlmio/side_task.h"

namespace tlmio {

namespace {

constexpr double kStoredNormalLengthTolerance = 1e-3;
// A stored normal is the exporter's own when it lies within 1 degree of the corners' normal.
// Rounding the corners of an exact model to float moves their normal far less: at most 0.25
// degrees on CAD-like tessellations (a 5 mm hole of 2000 segments 1 m from the origin; 0.003
// degrees for a fine torus at the origin). A normal further off is a careless one, and a kept
// one would turn its corners' vertex normals away from their face.
constexpr double kCosStoredNormalTolerance = 0.99984769515639124;  // cos(1 degree)
constexpr std::uint32_t kNegativeZeroBits = 0x80000000u;
constexpr std::uint32_t kExponentBits = 0x7f800000u;
// Facets are decoded and hashed this far ahead of their lookups, whose slots are prefetched.
constexpr std::size_t kLookahead = 8;

bool IsFiniteBits(std::uint32_t bits)
{
    return (bits & kExponentBits) != kExponentBits;
}

// A facet's corners as hash keys (-0 made +0, so that they hash alike) with their hashes.
struct DecodedFacet {
    std::uint32_t key[3][3];
    std::uint64_t hash[3];
    bool finite;
};

void Decode(const unsigned char* record, DecodedFacet& facet)
{
    std::uint32_t nonFinite = 0;
    for (int k = 0; k < 3; ++k) {
        for (int axis = 0; axis < 3; ++axis) {
            std::uint32_t raw;
            std::memcpy(&raw, record + 12 + 12 * k + 4 * axis, sizeof raw);
            nonFinite |= IsFiniteBits(raw) ? 0u : 1u;
            facet.key[k][axis] = raw == kNegativeZeroBits ? 0u : raw;
        }
    }
    facet.finite = nonFinite == 0;
}

float FloatOf(std::uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Open addressing with linear probing. A slot holds its key beside the position's index, so a
// lookup touches one cache line (the facets of a file revisit each position soon after its
// first use, and the table's recent lines then stay in cache). The positions are also listed in
// order of first use, which costs no more memory than writing them out of the table at the end.
class PositionTable {
public:
    explicit PositionTable(std::size_t expectedPositions)
    {
        std::size_t capacity = kMinCapacity;
        while (capacity / 5 * 4 < expectedPositions)
            capacity *= 2;
        Allocate(capacity);
    }

    // Multiplies and an xor-shift with published constants: 0x9E3779B97F4A7C15 is 2^64 over the
    // golden ratio (SplitMix64's increment, Fibonacci hashing), the other two are the multipliers
    // of SplitMix64's finaliser, David Stafford's "Mix13" variant of MurmurHash3's fmix64. The
    // rounds are fewer than that finaliser's; a final multiply leaves the best-mixed bits on top,
    // where FindOrAdd takes the slot from.
    static std::uint64_t Hash(const std::uint32_t key[3])
    {
        std::uint64_t h = (static_cast<std::uint64_t>(key[0]) << 32 | key[1]) * 0x9E3779B97F4A7C15ull;
        h ^= (h >> 29) + key[2] * 0xBF58476D1CE4E5B9ull;
        return h * 0x94D049BB133111EBull;
    }

    int FindOrAdd(const std::uint32_t key[3], std::uint64_t hash)
    {
        // Growing before the table fills leaves an empty slot for every probe to stop at.
        assert(static_cast<std::size_t>(m_count) <= m_growAt && m_growAt < m_mask + 1);
        std::size_t slot = static_cast<std::size_t>(hash >> m_shift);
        Slot* slots = m_slots.Array();
        for (;;) {
            const Slot& entry = slots[slot];
            if (entry.index < 0)
                break;
            if (entry.key[0] == key[0] && entry.key[1] == key[1] && entry.key[2] == key[2])
                return entry.index;
            slot = (slot + 1) & m_mask;
        }
        const int index = m_count++;
        slots[slot] = Slot{{key[0], key[1], key[2]}, index};
        ON_3fPoint point;
        std::memcpy(static_cast<void*>(&point), key, sizeof point);
        m_points.Append(point);
        if (static_cast<std::size_t>(m_count) > m_growAt)
            Grow();
        return index;
    }

    // Starts loading the slot of a key that will be looked up soon: first sightings of a
    // position miss the cache, and the lookups of one facet cannot overlap otherwise.
    void Prefetch(std::uint64_t hash) const
    {
#if defined(__GNUC__)
        __builtin_prefetch(m_slots.Array() + (hash >> m_shift));
#else
        (void)hash;
#endif
    }

    // Hands over the positions in the order of their indices and frees the table.
    void MoveTo(ON_SimpleArray<ON_3fPoint>& positions)
    {
        positions.Swap(m_points);
        m_slots.Destroy();
    }

private:
    struct Slot {
        std::uint32_t key[3];
        int index;  // -1: empty
    };
    static_assert(sizeof(ON_3fPoint) == sizeof(Slot::key), "a slot's key is the point's three floats");
    static constexpr std::size_t kMinCapacity = 64;

    void Allocate(std::size_t capacity)
    {
        int bits = 0;
        while ((std::size_t(1) << bits) < capacity)
            ++bits;
        m_slots.SetCount(static_cast<int>(capacity));
        std::memset(static_cast<void*>(m_slots.Array()), 0xff, capacity * sizeof(Slot));
        m_mask = capacity - 1;
        m_shift = 64 - bits;
        // Up to 80 % full: a soup in which no corner is shared still probes a few slots, all
        // in the same cache lines, and its table stays within a few bytes per facet.
        m_growAt = capacity / 5 * 4;
        // Room for every position up to the next growth: appending never moves the list.
        m_points.Reserve(m_growAt + 1);
    }

    void Grow()
    {
        ON_SimpleArray<Slot> old;
        old.Swap(m_slots);
        Allocate(2 * static_cast<std::size_t>(old.Count()));
        Slot* slots = m_slots.Array();
        assert(static_cast<std::size_t>(m_count) < m_growAt);
        for (int i = 0; i < old.Count(); ++i) {
            if (old[i].index < 0)
                continue;
            std::size_t slot = static_cast<std::size_t>(Hash(old[i].key) >> m_shift);
            while (slots[slot].index >= 0)
                slot = (slot + 1) & m_mask;
            slots[slot] = old[i];
        }
    }

    ON_SimpleArray<Slot> m_slots;
    ON_SimpleArray<ON_3fPoint> m_points;  // the keys again, in order of their indices
    int m_count = 0;
    std::size_t m_mask = 0;
    int m_shift = 0;
    std::size_t m_growAt = 0;
};

// Whether the stored normal, of length `storedLength`, is of unit length and points where the
// corners' normal `cross` does, within the tolerance.
bool StoredNormalAgrees(const ON_3dVector& stored, double storedLength, const ON_3dVector& cross, double crossLength)
{
    return std::fabs(storedLength - 1.0) <= kStoredNormalLengthTolerance &&
           ON_DotProduct(stored, cross) >= kCosStoredNormalTolerance * storedLength * crossLength;
}

// The unit normal of facet `f`, whose corners are `facet`; false when the corners have no area.
bool FaceNormal(const DecodedFacet& facet, const StlFacetView& facets, std::size_t f, ON_3fVector& result)
{
    double p[3][3];
    for (int k = 0; k < 3; ++k)
        for (int axis = 0; axis < 3; ++axis)
            p[k][axis] = FloatOf(facet.key[k][axis]);
    const ON_3dVector ab(p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]);
    const ON_3dVector ac(p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]);
    const ON_3dVector cross = ON_CrossProduct(ab, ac);
    const double crossLength = cross.Length();
    if (!(crossLength > 0) || !std::isfinite(crossLength))
        return false;

    const ON_3dVector stored(facets.At(f, 0), facets.At(f, 1), facets.At(f, 2));
    const double storedLength = stored.Length();
    ON_3dVector normal;
    if (StoredNormalAgrees(stored, storedLength, cross, crossLength))
        normal = stored * (1.0 / storedLength);
    else
        normal = cross * (1.0 / crossLength);
    result = ON_3fVector(static_cast<float>(normal.x), static_cast<float>(normal.y), static_cast<float>(normal.z));
    return true;
}

// Looks up every facet's corners, in facet order, into `corners` (three per facet); a facet
// two of whose corners weld together gets -1 as its first. False at the first facet with a
// non-finite corner.
bool WeldCorners(const StlFacetView& facets, PositionTable& table, int* corners, std::size_t& badFacet)
{
    const std::size_t count = facets.count;
    DecodedFacet ahead[kLookahead];
    auto decodeAhead = [&](std::size_t f) {
        DecodedFacet& d = ahead[f % kLookahead];
        Decode(facets.first + f * facets.stride, d);
        for (int k = 0; k < 3; ++k) {
            d.hash[k] = PositionTable::Hash(d.key[k]);
            table.Prefetch(d.hash[k]);
        }
    };
    for (std::size_t f = 0; f < kLookahead && f < count; ++f)
        decodeAhead(f);

    for (std::size_t f = 0; f < count; ++f) {
        const DecodedFacet& facet = ahead[f % kLookahead];
        if (!facet.finite) {
            badFacet = f;
            return false;
        }
        const int a = table.FindOrAdd(facet.key[0], facet.hash[0]);
        const int b = table.FindOrAdd(facet.key[1], facet.hash[1]);
        const int c = table.FindOrAdd(facet.key[2], facet.hash[2]);
        const bool distinct = a != b && b != c && a != c;
        corners[3 * f + 0] = distinct ? a : -1;
        corners[3 * f + 1] = b;
        corners[3 * f + 2] = c;
        if (f + kLookahead < count)
            decodeAhead(f + kLookahead);
    }
    return true;
}

}  // namespace

// Every facet's normal, in place; a facet without one gets a NaN. Only finite normals are ever
// kept, so the NaN cannot be mistaken for one.
void ComputeFaceNormals(const StlFacetView& facets, ON_3fVector* normals)
{
    const float none = std::numeric_limits<float>::quiet_NaN();
    for (std::size_t f = 0; f < facets.count; ++f) {
        DecodedFacet facet;
        Decode(facets.first + f * facets.stride, facet);
        if (!facet.finite || !FaceNormal(facet, facets, f, normals[f]))
            normals[f] = ON_3fVector(none, none, none);
    }
}

class StlPositionTable : public PositionTable {
public:
    using PositionTable::PositionTable;
};

namespace {

// Room for `extra` more elements, doubling: arrays of unknown final size grow a few times only.
template <typename T>
void MakeRoom(ON_SimpleArray<T>& array, std::size_t extra)
{
    const std::size_t needed = static_cast<std::size_t>(array.Count()) + extra;
    if (needed <= static_cast<std::size_t>(array.Capacity()))
        return;
    const std::size_t doubled = 2 * static_cast<std::size_t>(array.Capacity());
    const std::size_t limit = static_cast<std::size_t>(INT_MAX);
    array.Reserve(std::min(limit, std::max(needed, doubled)));
}

}  // namespace

StlWelder::StlWelder(std::size_t expectedFacets) : m_table(new StlPositionTable(expectedFacets / 2 + 16))
{
    m_welded.corners.Reserve(3 * expectedFacets);
    m_welded.faceNormals.Reserve(expectedFacets);
}

StlWelder::~StlWelder() = default;

bool StlWelder::Add(const StlFacetView& facets, const ON_3fVector* normals, std::size_t& badFacet)
{
    assert(static_cast<std::uint64_t>(m_added) + facets.count <= kMaxFacets);
    MakeRoom(m_welded.corners, 3 * facets.count);
    MakeRoom(m_welded.faceNormals, facets.count);
    // The block's corners are looked up into the room after the kept ones; the dropped facets
    // are then left out in place.
    const int cornersBefore = m_welded.corners.Count();
    const int facetsBefore = m_welded.faceNormals.Count();
    int* corners = m_welded.corners.Array() + cornersBefore;
    ON_3fVector* keptNormals = m_welded.faceNormals.Array() + facetsBefore;
    if (!WeldCorners(facets, *m_table, corners, badFacet)) {
        badFacet += m_added;
        return false;
    }
    m_added += facets.count;
    // A facet is kept when its corners stay apart and span an area.
    int kept = 0;
    for (std::size_t f = 0; f < facets.count; ++f) {
        if (corners[3 * f] < 0 || std::isnan(normals[f].x))
            continue;
        corners[3 * kept + 0] = corners[3 * f + 0];
        corners[3 * kept + 1] = corners[3 * f + 1];
        corners[3 * kept + 2] = corners[3 * f + 2];
        keptNormals[kept] = normals[f];
        ++kept;
    }
    m_welded.corners.SetCount(cornersBefore + 3 * kept);
    m_welded.faceNormals.SetCount(facetsBefore + kept);
    return true;
}

void StlWelder::Finish(WeldedFacets& welded)
{
    assert(welded.positions.Count() == 0 && welded.corners.Count() == 0 && welded.faceNormals.Count() == 0);
    m_table->MoveTo(welded.positions);
    welded.corners.Swap(m_welded.corners);
    welded.faceNormals.Swap(m_welded.faceNormals);
}

}  // namespace tlmio
