// ASCII STL text into facet records, one range of them per solid.
#pragma once

#include <cstddef>

#include "afx/CString.h"
#include "on/ON_Array.h"
#include "tlmio/stl_facets.h"

namespace tlmio {

struct StlAsciiSolid {
    std::size_t firstFacet = 0;
    std::size_t facetCount = 0;
};

struct StlAsciiContent {
    ON_SimpleArray<StlFacet> facets;
    ON_SimpleArray<StlAsciiSolid> solids;  // in file order

    StlFacetView Facets(const StlAsciiSolid& solid) const;
};

enum class StlAsciiFailure { kNone, kSyntax, kNonFiniteCoordinate, kTooManyFacets };

struct StlAsciiError {
    StlAsciiFailure failure = StlAsciiFailure::kNone;
    std::size_t line = 0;       // 1-based
    const char* expected = "";  // kSyntax: what the grammar wanted, e.g. "\"endloop\""
    CString found;              // kSyntax: the offending word, quoted, or "the end of the file"
    std::size_t facet = 0;      // kNonFiniteCoordinate: 1-based, counted over the whole file
    bool facetBegun = false;    // a "facet" keyword came before the fault: the file is text
};

// Where a scanner delivers what it reads, unit by unit, in file order.
class StlAsciiSink {
public:
    virtual void BeginSolid() = 0;
    virtual void Facet(const StlFacet& facet) = 0;
    virtual void EndSolid() = 0;

protected:
    ~StlAsciiSink() = default;
};

enum class StlAsciiScan { kDone, kNeedMore, kFailed };

// ASCII STL read piece by piece. Each call parses the whole units (a solid's head, a facet, a
// solid's end) at the front of the text it is given and says how many bytes they took; the
// caller keeps the rest and gives it again with the text that follows. A piece that is not the
// last must end just after a blank or a line feed, so that no word or CRLF is split.
class StlAsciiScanner {
public:
    // `last`: no text follows this piece. kNeedMore: `consumed` bytes are done, give the rest
    // again with more text (0: the first unit is longer than the piece). kDone: the whole text
    // was read (only for the last piece). kFailed: `error` says where.
    StlAsciiScan Scan(const unsigned char* data, std::size_t size, bool last, StlAsciiSink& sink, std::size_t& consumed,
                      StlAsciiError& error);

    // Where the text read so far has left the grammar.
    struct State {
        std::size_t line = 1;
        std::size_t lastWordLine = 1;
        std::size_t facetCount = 0;
        bool started = false;  // the byte order mark is behind, the first "solid" read
        bool inSolid = false;
        bool facetBegun = false;  // a "facet" keyword was read: the file is text
    };

private:
    State m_state;
};

// Parses `size` bytes of ASCII STL (solid ... endsolid blocks) into the empty `content`.
// Keywords are matched in any case, numbers in any decimal notation, lines end in LF, CRLF or CR.
// Returns false with `error` filled at the first fault; `content` then holds what came before it.
bool ParseStlAscii(const unsigned char* data, std::size_t size, StlAsciiContent& content, StlAsciiError& error);

}  // namespace tlmio
