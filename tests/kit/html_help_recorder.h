// Records the HTML Help calls of a module that loads the viewer at run time, as the add-in does
// (hhctrl.ocx, then GetProcAddress "HtmlHelpW"): its GetProcAddress import is redirected so that
// it hands out a recorder for "HtmlHelpW" and the real function for every other name. No viewer
// ever opens. Texts are UTF-8.
//
//   test_kit::HtmlHelpRecorder viewer(addinModule);
//   ASSERT_TRUE(viewer.Active());
//   ... run the code under test ...
//   ASSERT_EQ(viewer.Calls().size(), 1u);
//   EXPECT_EQ(viewer.Calls()[0].page, "export.html");
//
// Only one recorder may exist at a time.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "tests/kit/import_recorder.h"

namespace test_kit {

struct HtmlHelpCall {
    std::string library;  // the full path of the module GetProcAddress was asked
    HWND owner = nullptr;
    std::string file;
    UINT command = 0;
    DWORD_PTR data = 0;
    std::string page;  // HH_DISPLAY_TOPIC with data: the text it points to
};

// What the recorder holds: the calls, the module whose "HtmlHelpW" was last asked for, the
// system's GetProcAddress for every other name and what each call returns.
struct HtmlHelpLog {
    std::vector<HtmlHelpCall> calls;
    std::string askedLibrary;
    FARPROC(WINAPI* realGetProcAddress)(HMODULE, LPCSTR) = nullptr;
    HWND answer = nullptr;
};

class HtmlHelpRecorder {
public:
    explicit HtmlHelpRecorder(HMODULE module);

    bool Active() const noexcept { return m_recorder.Active(); }
    const std::vector<HtmlHelpCall>& Calls() const { return m_recorder.log().calls; }
    void Clear() { m_recorder.log().calls.clear(); }
    // What the recorded HtmlHelpW returns: the viewer's window (default), or null for "not shown".
    void Answer(HWND viewer) { m_recorder.log().answer = viewer; }

private:
    ImportRecorder<HtmlHelpLog> m_recorder;
};

}  // namespace test_kit
