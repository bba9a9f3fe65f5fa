// Records the cursors a module sets through its SetCursor import, each with what the test's probe
// says had happened by then (the host's calls, the dialogs seen: any `Moment` the test defines).
//
//   struct Moment { bool saved; std::size_t dialogs; };
//   test_kit::CursorRecorder<Moment> cursors(module, [&] { return Moment{Saved(), user.Seen().size()}; });
//   ASSERT_TRUE(cursors.Active());
//   ... run the command ...
//   EXPECT_EQ(cursors.Changes()[0].cursor, test_kit::WaitCursor());
//
// The arrow shows when the recorder starts. Only one recorder of a `Moment` type may exist at a time.
#pragma once

#include <windows.h>

#include <functional>
#include <utility>
#include <vector>

#include "tests/kit/import_recorder.h"

namespace test_kit {

HCURSOR WaitCursor();
// Shows the arrow and returns it.
HCURSOR ShowArrowCursor();

template <class Moment>
struct CursorChange {
    HCURSOR cursor = nullptr;
    HCURSOR previous = nullptr;  // what showed before: a closed dialog may leave another cursor than the arrow
    Moment moment{};
};

template <class Moment>
class CursorRecorder {
public:
    using Probe = std::function<Moment()>;

    CursorRecorder(HMODULE module, Probe probe)
        : m_arrow(ShowArrowCursor()),
          m_recorder({{"user32.dll", "SetCursor", reinterpret_cast<void*>(&CursorRecorder::RecordSetCursor)}})
    {
        m_recorder.log().probe = std::move(probe);
        m_recorder.Install(module);
        m_recorder.log().setCursor = reinterpret_cast<HCURSOR(WINAPI*)(HCURSOR)>(m_recorder.Original(0));
    }

    bool Active() const noexcept { return m_recorder.Active(); }
    const std::vector<CursorChange<Moment>>& Changes() const { return m_recorder.log().changes; }
    HCURSOR Arrow() const noexcept { return m_arrow; }

private:
    struct Log {
        std::vector<CursorChange<Moment>> changes;
        Probe probe;
        HCURSOR(WINAPI* setCursor)(HCURSOR) = nullptr;
    };

    static HCURSOR WINAPI RecordSetCursor(HCURSOR cursor)
    {
        Log& log = *ImportRecorder<Log>::Live();
        const Moment moment = log.probe();
        const HCURSOR previous = log.setCursor(cursor);
        log.changes.push_back({cursor, previous, moment});
        return previous;
    }

    // Set before the hook, so that only the code under test is recorded.
    HCURSOR m_arrow;
    ImportRecorder<Log> m_recorder;
};

}  // namespace test_kit
