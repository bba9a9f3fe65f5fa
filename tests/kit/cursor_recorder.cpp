/*
 * The system's shared wait and arrow cursors, so tests can compare the handles the code under test
 * sets.
 */
#include "tests/kit/cursor_recorder.h"

namespace test_kit {

HCURSOR WaitCursor()
{
    return LoadCursor(nullptr, IDC_WAIT);
}

HCURSOR ShowArrowCursor()
{
    const HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
    SetCursor(arrow);
    return arrow;
}

}  // namespace test_kit
