// Welding: the corners of a facet soup that lie at exactly the same position become one shared
// position, and every facet that keeps three distinct positions gets a unit face normal.
#pragma once

#include <cstddef>
#include <memory>

#include "on/ON_Array.h"
#include "on/ON_Point.h"
#include "tlmio/stl_facets.h"

namespace tlmio {

struct WeldedFacets {
    ON_SimpleArray<ON_3fPoint> positions;     // distinct corner positions, in order of first use
    ON_SimpleArray<int> corners;              // three indices into `positions` per kept facet
    ON_SimpleArray<ON_3fVector> faceNormals;  // unit, one per kept facet

    int FacetCount() const { return faceNormals.Count(); }
};

// Every facet's unit normal, by the welder's rule below, into `normals` (one per facet); a facet
// without one (no area, or a non-finite corner) gets NaNs. Needs no other facet, so blocks of
// facets may be done on any thread.
void ComputeFaceNormals(const StlFacetView& facets, ON_3fVector* normals);

class StlPositionTable;

// Welds facets that arrive block by block (at most kMaxFacets in all): the corners that lie at
// exactly the same position become one position. Positions are compared as floats, so -0 and +0
// are one position. A facet is dropped when two of its corners weld together or its corners are
// collinear: it has no area and no normal. The stored normal is kept when it is of unit length
// and within 1 degree of the corners' normal, else the normal comes from the corners. Only the kept
// facets and the table of positions are held, never the facets themselves.
class StlWelder {
public:
    // `expectedFacets` sizes the table and the arrays; more facets make them grow.
    explicit StlWelder(std::size_t expectedFacets);
    ~StlWelder();
    StlWelder(const StlWelder&) = delete;
    StlWelder& operator=(const StlWelder&) = delete;

    // Welds `facets`, whose normals ComputeFaceNormals found. Returns false, with `badFacet` the
    // 0-based index among all facets added, at the first facet with a non-finite corner.
    bool Add(const StlFacetView& facets, const ON_3fVector* normals, std::size_t& badFacet);
    // Hands the kept facets and the positions in order of first use to the empty `welded`.
    void Finish(WeldedFacets& welded);

private:
    std::unique_ptr<StlPositionTable> m_table;
    WeldedFacets m_welded;
    std::size_t m_added = 0;
};

}  // namespace tlmio
