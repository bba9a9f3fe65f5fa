// Records the ShellExecuteW calls of a module through its import table, so that nothing the
// code under test asks the shell to open is started for real. Texts are UTF-8.
//
//   test_kit::ShellCallRecorder shell(addinModule);
//   ASSERT_TRUE(shell.Active());
//   ... run the command ...
//   ASSERT_EQ(shell.Calls().size(), 1u);
//   EXPECT_EQ(shell.Calls()[0].file, helpPath);
//
// Only one recorder may exist at a time.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "tests/kit/import_recorder.h"

namespace test_kit {

struct ShellCall {
    HWND owner = nullptr;
    std::string verb;        // "(null)" for a null pointer
    std::string file;        // "(null)" for a null pointer
    std::string parameters;  // empty for a null pointer, which parametersNull tells apart
    bool parametersNull = false;
    std::string folder;
    bool folderNull = false;
    INT show = 0;
};

// What the recorder holds: the calls, and what each returns.
struct ShellCallLog {
    std::vector<ShellCall> calls;
    INT_PTR answer = 42;
};

class ShellCallRecorder {
public:
    explicit ShellCallRecorder(HMODULE module);

    bool Active() const noexcept { return m_recorder.Active(); }
    const std::vector<ShellCall>& Calls() const { return m_recorder.log().calls; }
    void Clear() { m_recorder.log().calls.clear(); }
    // What the recorded ShellExecuteW returns: above 32 (the default, 42) when the shell opened
    // the file, else the shell's error code.
    void Answer(INT_PTR result) { m_recorder.log().answer = result; }

private:
    ImportRecorder<ShellCallLog> m_recorder;
};

}  // namespace test_kit
