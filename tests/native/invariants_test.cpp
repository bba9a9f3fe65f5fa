// The native test build checks the library's invariants: its asserts are compiled in, so a
// broken one ends the test that breaks it. (The Windows builds make the shipped DLLs, without.)
#include <gtest/gtest.h>

#include "tlmio/stl_weld.h"

TEST(Invariants, TheLibrarysAssertsAreOnInNativeTests)
{
#if defined(_WIN32)
    GTEST_SKIP() << "the Windows builds are release builds";
#else
    // Welding into arrays that already hold a position breaks WeldFacets' precondition.
    tlmio::WeldedFacets welded;
    welded.positions.Append(ON_3fPoint(0, 0, 0));
    tlmio::StlFacetView none;
    std::size_t badFacet = 0;
    EXPECT_DEATH(tlmio::WeldFacets(none, 1, welded, badFacet), "Assertion");
#endif
}
