// The native test build checks the library's invariants: its asserts are compiled in, so a
// broken one ends the test that breaks it. (The Windows builds make the shipped DLLs, without.)
#include <gtest/gtest.h>

#include "tlmio/stl_weld.h"

TEST(Invariants, TheLibrarysAssertsAreOnInNativeTests)
{
#if defined(_WIN32)
    GTEST_SKIP() << "the Windows builds are release builds";
#else
    // Finishing into arrays that already hold a position breaks the welder's precondition.
    tlmio::WeldedFacets welded;
    welded.positions.Append(ON_3fPoint(0, 0, 0));
    tlmio::StlWelder welder(0);
    EXPECT_DEATH(welder.Finish(welded), "Assertion");
#endif
}
