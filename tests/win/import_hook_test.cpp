// Import interception on this test program's own imports: the two calls tests must never make
// for real (they start other programs under Wine), redirected and restored.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include "tests/kit/import_hook.h"
#include "tests/kit/shell_call_recorder.h"

namespace {

UINT g_helpCommand = 0;

// Replaces WinHelpA while the interception is active: it keeps the command, ignores the window and
// file, and reports success, so no help viewer is started.
BOOL WINAPI RecordWinHelp(HWND, LPCSTR, UINT command, ULONG_PTR)
{
    g_helpCommand = command;
    return TRUE;
}

}  // namespace

TEST(ImportHook, RedirectsAndRestoresAModulesImports)
{
    // A null name gives this test program's own module, so the import table being patched is the
    // one that the calls below go through.
    HMODULE self = GetModuleHandleA(nullptr);
    void* shellBefore = test_kit::ImportedAddress(self, "shell32", "ShellExecuteW");
    void* helpBefore = test_kit::ImportedAddress(self, "USER32.DLL", "WinHelpA");
    ASSERT_NE(shellBefore, nullptr);
    ASSERT_NE(helpBefore, nullptr);
    {
        test_kit::ShellCallRecorder shell(self);
        test_kit::ImportInterception help(self, "user32", "WinHelpA", reinterpret_cast<void*>(&RecordWinHelp));
        ASSERT_TRUE(shell.Active());
        ASSERT_TRUE(help.Active());
        EXPECT_NE(test_kit::ImportedAddress(self, "shell32", "ShellExecuteW"), shellBefore);
        EXPECT_EQ(help.Original(), helpBefore);

        // The call reaches the recorder rather than the shell; its answer must be 42, and the wide
        // path must be recorded as UTF-8.
        HINSTANCE result = ShellExecuteW(nullptr, L"open", L"C:\\help\\Łódź.chm", nullptr, nullptr, SW_SHOWNORMAL);
        EXPECT_EQ(reinterpret_cast<INT_PTR>(result), 42);
        ASSERT_EQ(shell.Calls().size(), 1u);
        EXPECT_EQ(shell.Calls()[0].file, "C:\\help\\Łódź.chm");  // UTF-8
        EXPECT_TRUE(WinHelpA(nullptr, "C:\\help\\Pelorin.hlp", HELP_FINDER, 0));
        EXPECT_EQ(g_helpCommand, UINT(HELP_FINDER));
    }
    // Both interceptions have now gone out of scope, so each import slot must hold its earlier
    // address again.
    EXPECT_EQ(test_kit::ImportedAddress(self, "shell32", "ShellExecuteW"), shellBefore);
    EXPECT_EQ(test_kit::ImportedAddress(self, "user32", "WinHelpA"), helpBefore);

    // What the module does not import stays as it is.
    void* dummy = reinterpret_cast<void*>(&RecordWinHelp);
    // An import the module lacks, or a module it does not import from, gives an inactive
    // interception, and a null module gives a null original address.
    EXPECT_FALSE(test_kit::ImportInterception(self, "user32", "NoSuchFunction", dummy).Active());
    EXPECT_FALSE(test_kit::ImportInterception(self, "nosuch.dll", "WinHelpA", dummy).Active());
    EXPECT_EQ(test_kit::InterceptImport(nullptr, "user32", "WinHelpA", dummy), nullptr);
}
